# Keyword categoriser tables, generated from the keyword data file.
set(KEYWORD_GENERATED_DIR "${CMAKE_CURRENT_BINARY_DIR}/generated/categorization")
set(KEYWORD_GENERATED
  "${KEYWORD_GENERATED_DIR}/KeywordList.h"
  "${KEYWORD_GENERATED_DIR}/KeywordListMembers.inc"
  "${KEYWORD_GENERATED_DIR}/KeywordTables.cpp")
add_custom_command(
  OUTPUT ${KEYWORD_GENERATED}
  COMMAND "${Python3_EXECUTABLE}" "${CMAKE_CURRENT_SOURCE_DIR}/categorization/generate_keyword_tables.py"
          "${CMAKE_CURRENT_SOURCE_DIR}/categorization/keywords.json" "${CMAKE_CURRENT_BINARY_DIR}/generated"
  DEPENDS "${TILLWISE_CODEGEN}" "${CMAKE_CURRENT_SOURCE_DIR}/categorization/generate_keyword_tables.py"
          "${CMAKE_CURRENT_SOURCE_DIR}/categorization/keywords.json"
  COMMENT "Generating keyword categoriser tables"
  VERBATIM)
target_sources(feature PRIVATE ${KEYWORD_GENERATED})

# The built-in classifier model, trained by scripts/train-classifier, compiled in as
# Qt resources.
set(CLASSIFIER_RESOURCE_DIR "${CMAKE_CURRENT_SOURCE_DIR}/categorization/resources")
set(CLASSIFIER_QRC_CPP "${CMAKE_CURRENT_BINARY_DIR}/generated/categorization/qrc_classifier_model.cpp")
add_custom_command(
  OUTPUT "${CLASSIFIER_QRC_CPP}"
  COMMAND Qt6::rcc --name classifier_model --output "${CLASSIFIER_QRC_CPP}"
          "${CLASSIFIER_RESOURCE_DIR}/NorraClassifier.qrc"
  DEPENDS "${CLASSIFIER_RESOURCE_DIR}/NorraClassifier.qrc"
          "${CLASSIFIER_RESOURCE_DIR}/NorraClassifier.mlmodelc/model.json"
          "${CLASSIFIER_RESOURCE_DIR}/NorraClassifier.mlmodelc/weights.bin" Qt6::rcc
  COMMENT "Compiling the built-in classifier model into resources"
  VERBATIM)
set_source_files_properties("${CLASSIFIER_QRC_CPP}" PROPERTIES GENERATED TRUE SKIP_AUTOGEN TRUE)
target_sources(feature PRIVATE "${CLASSIFIER_QRC_CPP}")
