# Calendar arithmetic once more under a zone whose clocks change on other dates.
if(TARGET tst_CalendarDates)
  add_test(NAME tst_CalendarDates_newYork COMMAND "${CMAKE_CURRENT_SOURCE_DIR}/run-test" $<TARGET_FILE:tst_CalendarDates>)
  set_tests_properties(tst_CalendarDates_newYork PROPERTIES TIMEOUT 600 SKIP_RETURN_CODE 77
    ENVIRONMENT "TILLWISE_TEST_TZ=America/New_York")
endif()
