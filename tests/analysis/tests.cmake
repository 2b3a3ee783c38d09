# The calendar-bound analysis tests once more under a zone whose clocks change on
# other dates than Brussels'.
foreach(name tst_RecurringTransaction tst_RecurringTransactionDetector tst_SpendingAlertsService
    tst_IncomeSpendingSeries tst_MonthlyJournalEntry
    tst_SubscriptionsService tst_SpendingForecastService tst_UpcomingBillsService tst_SpendingStreakService
    tst_SpendingAwarenessService)
  if(TARGET ${name})
    add_test(NAME ${name}_newYork COMMAND "${CMAKE_CURRENT_SOURCE_DIR}/run-test" $<TARGET_FILE:${name}>)
    set_tests_properties(${name}_newYork PROPERTIES TIMEOUT 600 SKIP_RETURN_CODE 77
      ENVIRONMENT "TILLWISE_TEST_TZ=America/New_York")
  endif()
endforeach()
