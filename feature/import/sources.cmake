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

# Header cells of the big Belgian banks' CSV exports with their roles.
set(BANK_HEADERS_TSV "${CMAKE_CURRENT_SOURCE_DIR}/import/bank-headers.tsv")
set(BANK_HEADERS_INC "${CMAKE_CURRENT_BINARY_DIR}/generated/import/BankHeaders.inc")
add_custom_command(
  OUTPUT "${BANK_HEADERS_INC}"
  COMMAND "${CMAKE_COMMAND}" -E make_directory "${CMAKE_CURRENT_BINARY_DIR}/generated/import"
  COMMAND "${Python3_EXECUTABLE}" "${CMAKE_CURRENT_SOURCE_DIR}/import/generate_bank_headers.py"
          "${BANK_HEADERS_TSV}" "${BANK_HEADERS_INC}"
  DEPENDS "${TILLWISE_CODEGEN}" "${BANK_HEADERS_TSV}" "${CMAKE_CURRENT_SOURCE_DIR}/import/generate_bank_headers.py"
  COMMENT "Generating the bank header table"
  VERBATIM)
target_sources(feature PRIVATE "${BANK_HEADERS_INC}")
