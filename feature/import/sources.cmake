# Word lists of the import heuristics, generated from their data file.
set(IMPORT_KEYWORDS_TSV "${CMAKE_CURRENT_SOURCE_DIR}/import/import-keywords.tsv")
set(IMPORT_KEYWORDS_INC "${CMAKE_CURRENT_BINARY_DIR}/generated/import/ImportKeywords.inc")
add_custom_command(
  OUTPUT "${IMPORT_KEYWORDS_INC}"
  COMMAND "${CMAKE_COMMAND}" -E make_directory "${CMAKE_CURRENT_BINARY_DIR}/generated/import"
  COMMAND "${Python3_EXECUTABLE}" "${CMAKE_CURRENT_SOURCE_DIR}/import/generate_import_keywords.py"
          "${IMPORT_KEYWORDS_TSV}" "${IMPORT_KEYWORDS_INC}"
  DEPENDS "${TILLWISE_CODEGEN}" "${IMPORT_KEYWORDS_TSV}" "${CMAKE_CURRENT_SOURCE_DIR}/import/generate_import_keywords.py"
  COMMENT "Generating the import word lists"
  VERBATIM)
target_sources(feature PRIVATE "${IMPORT_KEYWORDS_INC}")
