# The demonstration ledger again under a zone far from Brussels.
if(TARGET tst_ScreenshotDemo)
  add_test(NAME tst_ScreenshotDemo_auckland COMMAND "${CMAKE_CURRENT_SOURCE_DIR}/run-test" $<TARGET_FILE:tst_ScreenshotDemo>)
  set_tests_properties(tst_ScreenshotDemo_auckland PROPERTIES TIMEOUT 600 SKIP_RETURN_CODE 77
    ENVIRONMENT "TILLWISE_TEST_TZ=Pacific/Auckland")
endif()
