# The balance anchor again under a zone whose daylight-saving days fall elsewhere.
if(TARGET tst_BankAccountStore)
  add_test(NAME tst_BankAccountStore_auckland COMMAND "${CMAKE_CURRENT_SOURCE_DIR}/run-test" $<TARGET_FILE:tst_BankAccountStore>)
  set_tests_properties(tst_BankAccountStore_auckland PROPERTIES TIMEOUT 600 SKIP_RETURN_CODE 77
    ENVIRONMENT "TILLWISE_TEST_TZ=Pacific/Auckland")
endif()

# Where the clocks go back at midnight, so 00:00 comes twice.
if(TARGET tst_BankAccountStore)
  add_test(NAME tst_BankAccountStore_azores COMMAND "${CMAKE_CURRENT_SOURCE_DIR}/run-test" $<TARGET_FILE:tst_BankAccountStore>
    theAnchorIsTheFirstInstantOfTheNextDay)
  set_tests_properties(tst_BankAccountStore_azores PROPERTIES TIMEOUT 600 SKIP_RETURN_CODE 77
    ENVIRONMENT "TILLWISE_TEST_TZ=Atlantic/Azores")
endif()

# Month starts, membership and the start-up passes under a zone far from Brussels.
if(TARGET tst_TransactionStore)
  add_test(NAME tst_TransactionStore_auckland COMMAND "${CMAKE_CURRENT_SOURCE_DIR}/run-test" $<TARGET_FILE:tst_TransactionStore>)
  set_tests_properties(tst_TransactionStore_auckland PROPERTIES TIMEOUT 600 SKIP_RETURN_CODE 77
    ENVIRONMENT "TILLWISE_TEST_TZ=Pacific/Auckland")
endif()

# Local days of the duplicate check under a second zone.
if(TARGET tst_DuplicateDetectionService)
  add_test(NAME tst_DuplicateDetectionService_auckland COMMAND "${CMAKE_CURRENT_SOURCE_DIR}/run-test" $<TARGET_FILE:tst_DuplicateDetectionService>)
  set_tests_properties(tst_DuplicateDetectionService_auckland PROPERTIES TIMEOUT 600 SKIP_RETURN_CODE 77
    ENVIRONMENT "TILLWISE_TEST_TZ=Pacific/Auckland")
endif()

# The comparison of both commit roads over 100,000 rows, three times over: room for a
# sanitizer build on two busy cores, and for each case beyond Qt Test's five minutes.
if(TARGET tst_TransactionStoreImport)
  set_tests_properties(tst_TransactionStoreImport PROPERTIES TIMEOUT 1800
    ENVIRONMENT "QTEST_FUNCTION_TIMEOUT=900000")
  add_test(NAME tst_TransactionStoreImport_auckland COMMAND "${CMAKE_CURRENT_SOURCE_DIR}/run-test" $<TARGET_FILE:tst_TransactionStoreImport>)
  set_tests_properties(tst_TransactionStoreImport_auckland PROPERTIES TIMEOUT 1800 SKIP_RETURN_CODE 77
    ENVIRONMENT "TILLWISE_TEST_TZ=Pacific/Auckland;QTEST_FUNCTION_TIMEOUT=900000")
endif()

# Month totals and transfer day counts under a second zone.
if(TARGET tst_TransactionStoreOperations)
  add_test(NAME tst_TransactionStoreOperations_auckland COMMAND "${CMAKE_CURRENT_SOURCE_DIR}/run-test" $<TARGET_FILE:tst_TransactionStoreOperations>)
  set_tests_properties(tst_TransactionStoreOperations_auckland PROPERTIES TIMEOUT 600 SKIP_RETURN_CODE 77
    ENVIRONMENT "TILLWISE_TEST_TZ=Pacific/Auckland")
endif()
