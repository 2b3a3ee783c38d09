# The build number of the release name: the commit, in one generated source. The target
# runs at every build; the script rewrites the file only when the commit changed, so
# nothing else is compiled again and every other unit stays in the shared cache.
find_package(Git QUIET)
set(BUILD_NUMBER_CPP "${CMAKE_CURRENT_BINARY_DIR}/generated/backend/BuildNumber.cpp")
add_custom_target(feature_build_number
  COMMAND "${CMAKE_COMMAND}" "-DGIT=${GIT_EXECUTABLE}" "-DSOURCE_DIR=${PROJECT_SOURCE_DIR}"
          "-DOUTPUT=${BUILD_NUMBER_CPP}" -P "${CMAKE_CURRENT_SOURCE_DIR}/backend/build_number.cmake"
  BYPRODUCTS "${BUILD_NUMBER_CPP}"
  COMMENT "Checking the build number"
  VERBATIM)
add_dependencies(feature feature_build_number)
target_sources(feature PRIVATE "${BUILD_NUMBER_CPP}")
