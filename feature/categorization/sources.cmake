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
