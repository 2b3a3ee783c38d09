# Known-merchant table of the merchant-name normaliser, generated from its data file.
set(KNOWN_MERCHANTS_TSV "${CMAKE_CURRENT_SOURCE_DIR}/analysis/known-merchants.tsv")
set(KNOWN_MERCHANTS_INC "${CMAKE_CURRENT_BINARY_DIR}/generated/analysis/KnownMerchants.inc")
add_custom_command(
  OUTPUT "${KNOWN_MERCHANTS_INC}"
  COMMAND "${CMAKE_COMMAND}" -E make_directory "${CMAKE_CURRENT_BINARY_DIR}/generated/analysis"
  COMMAND "${Python3_EXECUTABLE}" "${CMAKE_CURRENT_SOURCE_DIR}/analysis/generate_known_merchants.py"
          "${KNOWN_MERCHANTS_TSV}" "${KNOWN_MERCHANTS_INC}"
  DEPENDS "${TILLWISE_CODEGEN}" "${KNOWN_MERCHANTS_TSV}" "${CMAKE_CURRENT_SOURCE_DIR}/analysis/generate_known_merchants.py"
  COMMENT "Generating the known-merchant table"
  VERBATIM)
target_sources(feature PRIVATE "${KNOWN_MERCHANTS_INC}")
