# A statement's days are calendar days in the machine's zone: run the readers' tests
# again under a zone west and a zone east of Brussels.
foreach(name tst_CODAParser tst_MT940Parser tst_OFXParser tst_StatementCorpus)
  if(TARGET ${name})
    foreach(zone America/New_York Asia/Tokyo)
      string(REGEX REPLACE "^.*/" "" city "${zone}")
      add_test(NAME ${name}_${city} COMMAND "${CMAKE_CURRENT_SOURCE_DIR}/run-test" $<TARGET_FILE:${name}>)
      set_tests_properties(${name}_${city} PROPERTIES
        ENVIRONMENT "TILLWISE_TEST_TZ=${zone}" TIMEOUT 600 SKIP_RETURN_CODE 77)
    endforeach()
  endif()
endforeach()
# The CSV readers' dates are the days written in the file whatever the machine's zone.
foreach(name tst_AdaptiveCSVParser tst_CSVParser tst_BankHeaderTable)
  if(TARGET ${name})
    add_test(NAME ${name}_New_York COMMAND "${CMAKE_CURRENT_SOURCE_DIR}/run-test" $<TARGET_FILE:${name}>)
    set_tests_properties(${name}_New_York PROPERTIES
      ENVIRONMENT "TILLWISE_TEST_TZ=America/New_York" TIMEOUT 600 SKIP_RETURN_CODE 77)
  endif()
endforeach()
