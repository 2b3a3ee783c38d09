# The guidance engines cut months and days in the process's zone: once more under a zone
# whose clocks change on other dates than Brussels', and once with a fixed hash seed (ties
# must not follow a hash map's order).
file(GLOB GUIDANCE_TESTS CONFIGURE_DEPENDS "${CMAKE_CURRENT_LIST_DIR}/tst_*.cpp")
foreach(src IN LISTS GUIDANCE_TESTS)
  get_filename_component(name "${src}" NAME_WE)
  if(TARGET ${name})
    add_test(NAME ${name}_newYork COMMAND "${CMAKE_CURRENT_SOURCE_DIR}/run-test" $<TARGET_FILE:${name}>)
    set_tests_properties(${name}_newYork PROPERTIES TIMEOUT 600 SKIP_RETURN_CODE 77
      ENVIRONMENT "TILLWISE_TEST_TZ=America/New_York")
    add_test(NAME ${name}_hashSeed0 COMMAND "${CMAKE_CURRENT_SOURCE_DIR}/run-test" $<TARGET_FILE:${name}>)
    set_tests_properties(${name}_hashSeed0 PROPERTIES TIMEOUT 600 SKIP_RETURN_CODE 77
      ENVIRONMENT "QT_HASH_SEED=0")
  endif()
endforeach()
