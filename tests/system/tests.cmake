# The desktop notification centre against a stand-in server on a private session bus.
find_program(DBUS_RUN_SESSION dbus-run-session)
if(TARGET tst_DBusNotificationCenter AND DBUS_RUN_SESSION)
  add_test(NAME tst_DBusNotificationCenter_bus COMMAND "${DBUS_RUN_SESSION}" -- "${CMAKE_CURRENT_SOURCE_DIR}/run-test"
    $<TARGET_FILE:tst_DBusNotificationCenter>)
  set_tests_properties(tst_DBusNotificationCenter_bus PROPERTIES TIMEOUT 600 SKIP_RETURN_CODE 77
    ENVIRONMENT "TILLWISE_PRIVATE_BUS=1")
endif()
