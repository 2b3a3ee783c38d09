# The date stamp again under a zone far from Brussels.
add_test(NAME tst_DecimalInput_newYork
  COMMAND "${CMAKE_CURRENT_SOURCE_DIR}/run-test" $<TARGET_FILE:tst_DecimalInput>)
set_tests_properties(tst_DecimalInput_newYork PROPERTIES
  TIMEOUT 600 SKIP_RETURN_CODE 77 ENVIRONMENT "TILLWISE_TEST_TZ=America/New_York")
