# The desktop notification centre against a stand-in server on a private session bus.
find_program(DBUS_RUN_SESSION dbus-run-session)
if(TARGET tst_DBusNotificationCenter AND DBUS_RUN_SESSION)
  add_test(NAME tst_DBusNotificationCenter_bus COMMAND "${DBUS_RUN_SESSION}" -- "${CMAKE_CURRENT_SOURCE_DIR}/run-test"
    $<TARGET_FILE:tst_DBusNotificationCenter>)
  set_tests_properties(tst_DBusNotificationCenter_bus PROPERTIES TIMEOUT 600 SKIP_RETURN_CODE 77
    ENVIRONMENT "TILLWISE_PRIVATE_BUS=1")
endif()
# The month of the balance is cut in the machine's zone: once more east and west of Brussels.
if(TARGET tst_IntentCommandLine)
  foreach(zone Pacific/Auckland America/Los_Angeles)
    string(REGEX REPLACE "^.*/" "" city "${zone}")
    add_test(NAME tst_IntentCommandLine_${city} COMMAND "${CMAKE_CURRENT_SOURCE_DIR}/run-test"
      $<TARGET_FILE:tst_IntentCommandLine>)
    set_tests_properties(tst_IntentCommandLine_${city} PROPERTIES TIMEOUT 600 SKIP_RETURN_CODE 77
      ENVIRONMENT "TILLWISE_TEST_TZ=${zone}")
  endforeach()
endif()
