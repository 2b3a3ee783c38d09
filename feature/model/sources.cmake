# Generated tables of the ledger model.

# Belgian bank directory and IBAN country lengths, from their data files.
set(MODEL_TABLE_GENERATOR "${CMAKE_CURRENT_SOURCE_DIR}/model/gen_iban_tables.py")
set(MODEL_GENERATED_DIR "${CMAKE_CURRENT_BINARY_DIR}/generated")
file(MAKE_DIRECTORY "${MODEL_GENERATED_DIR}")
add_custom_command(
  OUTPUT "${MODEL_GENERATED_DIR}/BelgianBankTable.inc"
  COMMAND "${Python3_EXECUTABLE}" "${MODEL_TABLE_GENERATOR}" banks
          "${CMAKE_CURRENT_SOURCE_DIR}/model/BelgianBanks.tsv" "${MODEL_GENERATED_DIR}/BelgianBankTable.inc"
  DEPENDS "${TILLWISE_CODEGEN}" "${MODEL_TABLE_GENERATOR}" "${CMAKE_CURRENT_SOURCE_DIR}/model/BelgianBanks.tsv"
  COMMENT "Generating the Belgian bank table"
  VERBATIM)
add_custom_command(
  OUTPUT "${MODEL_GENERATED_DIR}/IBANCountryLengths.inc"
  COMMAND "${Python3_EXECUTABLE}" "${MODEL_TABLE_GENERATOR}" lengths
          "${CMAKE_CURRENT_SOURCE_DIR}/model/IBANCountryLengths.tsv" "${MODEL_GENERATED_DIR}/IBANCountryLengths.inc"
  DEPENDS "${TILLWISE_CODEGEN}" "${MODEL_TABLE_GENERATOR}" "${CMAKE_CURRENT_SOURCE_DIR}/model/IBANCountryLengths.tsv"
  COMMENT "Generating the IBAN country lengths"
  VERBATIM)
target_sources(feature PRIVATE
  "${MODEL_GENERATED_DIR}/BelgianBankTable.inc"
  "${MODEL_GENERATED_DIR}/IBANCountryLengths.inc")

# The object store reads and writes rows through SQLite's own interface on the
# connections QtSql opens (the Qt driver links the same system library).
pkg_check_modules(SQLITE3 REQUIRED IMPORTED_TARGET sqlite3)
target_link_libraries(feature PUBLIC PkgConfig::SQLITE3)
