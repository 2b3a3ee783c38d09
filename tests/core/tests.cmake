# The date stamp and the calendar arithmetic again under a zone far from Brussels,
# whose clocks change on other dates.
foreach(name tst_DecimalInput tst_CalendarDates tst_EpochTime)
  if(TARGET ${name})
    add_test(NAME ${name}_newYork COMMAND "${CMAKE_CURRENT_SOURCE_DIR}/run-test" $<TARGET_FILE:${name}>)
    set_tests_properties(${name}_newYork PROPERTIES TIMEOUT 600 SKIP_RETURN_CODE 77
      ENVIRONMENT "TILLWISE_TEST_TZ=America/New_York")
  endif()
endforeach()
