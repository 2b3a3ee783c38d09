# The window's tests link the window library; the date-bound ones run once more under
# a zone far from Brussels.
file(GLOB APP_TEST_SOURCES CONFIGURE_DEPENDS "${CMAKE_CURRENT_LIST_DIR}/tst_*.cpp")
foreach(src IN LISTS APP_TEST_SOURCES)
  get_filename_component(name "${src}" NAME_WE)
  target_link_libraries(${name} PRIVATE tillwise_app)
endforeach()

foreach(name tst_MacScope tst_MacTransactionsView tst_MacIncomeSpendingChart tst_MacJournalView)
  if(TARGET ${name})
    add_test(NAME ${name}_auckland COMMAND "${CMAKE_CURRENT_SOURCE_DIR}/run-test" $<TARGET_FILE:${name}>)
    set_tests_properties(${name}_auckland PROPERTIES TIMEOUT 600 SKIP_RETURN_CODE 77
      ENVIRONMENT "TILLWISE_TEST_TZ=Pacific/Auckland")
  endif()
endforeach()

# A statement's days as the window shows them, west of Brussels too.
if(TARGET tst_MacScope)
  add_test(NAME tst_MacScope_New_York COMMAND "${CMAKE_CURRENT_SOURCE_DIR}/run-test" $<TARGET_FILE:tst_MacScope>
    statementDaysShowAsWritten)
  set_tests_properties(tst_MacScope_New_York PROPERTIES TIMEOUT 600 SKIP_RETURN_CODE 77
    ENVIRONMENT "TILLWISE_TEST_TZ=America/New_York")
endif()

# The seeding tool's test runs the tool itself.
if(TARGET tst_DevSeed AND TARGET tillwise-devseed)
  add_dependencies(tst_DevSeed tillwise-devseed)
endif()

# The hand-over to a running window, on a private session bus; it starts the program.
find_program(DBUS_RUN_SESSION dbus-run-session)
if(TARGET tst_DesktopEntryService)
  add_dependencies(tst_DesktopEntryService tillwise)
  if(DBUS_RUN_SESSION)
    add_test(NAME tst_DesktopEntryService_bus COMMAND "${DBUS_RUN_SESSION}" -- "${CMAKE_CURRENT_SOURCE_DIR}/run-test"
      $<TARGET_FILE:tst_DesktopEntryService>)
    set_tests_properties(tst_DesktopEntryService_bus PROPERTIES TIMEOUT 600 SKIP_RETURN_CODE 77
      ENVIRONMENT "TILLWISE_PRIVATE_BUS=1")
  endif()
endif()
