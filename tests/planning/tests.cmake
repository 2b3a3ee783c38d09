# The date-bound planning tests once more under a zone far from Brussels.
foreach(name tst_FIRECalculatorService tst_NetWorthHistoryService tst_WhatIfSimulator tst_IncomeDetectionService
             tst_IncomeAllocationService tst_WhatIfService)
  if(TARGET ${name})
    add_test(NAME ${name}_auckland COMMAND "${CMAKE_CURRENT_SOURCE_DIR}/run-test" $<TARGET_FILE:${name}>)
    set_tests_properties(${name}_auckland PROPERTIES TIMEOUT 600 SKIP_RETURN_CODE 77
      ENVIRONMENT "TILLWISE_TEST_TZ=Pacific/Auckland")
  endif()
endforeach()
