# Generated tables of the ledger model.

# Belgian bank directory and IBAN country lengths, from their data files.
set(MODEL_TABLE_GENERATOR "${CMAKE_CURRENT_SOURCE_DIR}/model/generate_iban_tables.py")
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

# Known-merchant table of the merchant-name normaliser, generated from its data file.
set(KNOWN_MERCHANTS_TSV "${CMAKE_CURRENT_SOURCE_DIR}/model/known-merchants.tsv")
set(KNOWN_MERCHANTS_INC "${CMAKE_CURRENT_BINARY_DIR}/generated/model/KnownMerchants.inc")
add_custom_command(
  OUTPUT "${KNOWN_MERCHANTS_INC}"
  COMMAND "${CMAKE_COMMAND}" -E make_directory "${CMAKE_CURRENT_BINARY_DIR}/generated/model"
  COMMAND "${Python3_EXECUTABLE}" "${CMAKE_CURRENT_SOURCE_DIR}/model/generate_known_merchants.py"
          "${KNOWN_MERCHANTS_TSV}" "${KNOWN_MERCHANTS_INC}"
  DEPENDS "${TILLWISE_CODEGEN}" "${KNOWN_MERCHANTS_TSV}" "${CMAKE_CURRENT_SOURCE_DIR}/model/generate_known_merchants.py"
  COMMENT "Generating the known-merchant table"
  VERBATIM)
target_sources(feature PRIVATE "${KNOWN_MERCHANTS_INC}")

# Payment wording that merchant keys leave out, generated from its data file.
set(PAYMENT_WORDING_TSV "${CMAKE_CURRENT_SOURCE_DIR}/model/payment-wording.tsv")
set(PAYMENT_WORDING_INC "${CMAKE_CURRENT_BINARY_DIR}/generated/model/PaymentWording.inc")
add_custom_command(
  OUTPUT "${PAYMENT_WORDING_INC}"
  COMMAND "${CMAKE_COMMAND}" -E make_directory "${CMAKE_CURRENT_BINARY_DIR}/generated/model"
  COMMAND "${Python3_EXECUTABLE}" "${CMAKE_CURRENT_SOURCE_DIR}/model/generate_payment_wording.py"
          "${PAYMENT_WORDING_TSV}" "${PAYMENT_WORDING_INC}"
  DEPENDS "${TILLWISE_CODEGEN}" "${PAYMENT_WORDING_TSV}" "${CMAKE_CURRENT_SOURCE_DIR}/model/generate_payment_wording.py"
  COMMENT "Generating the payment wording table"
  VERBATIM)
target_sources(feature PRIVATE "${PAYMENT_WORDING_INC}")

# Built-in categories and subcategories, from their data files.
set(CATEGORY_TABLE_GENERATOR "${CMAKE_CURRENT_SOURCE_DIR}/model/generate_category_tables.py")
set(CATEGORY_TABLES
  "${CMAKE_CURRENT_BINARY_DIR}/generated/model/TransactionCategory.inc"
  "${CMAKE_CURRENT_BINARY_DIR}/generated/model/TransactionSubcategory.inc")
add_custom_command(
  OUTPUT ${CATEGORY_TABLES}
  COMMAND "${Python3_EXECUTABLE}" "${CATEGORY_TABLE_GENERATOR}"
          "${CMAKE_CURRENT_SOURCE_DIR}/model/categories.tsv" "${CMAKE_CURRENT_SOURCE_DIR}/model/subcategories.tsv"
          "${CMAKE_CURRENT_BINARY_DIR}/generated/model"
  DEPENDS "${TILLWISE_CODEGEN}" "${CATEGORY_TABLE_GENERATOR}"
          "${CMAKE_CURRENT_SOURCE_DIR}/model/categories.tsv" "${CMAKE_CURRENT_SOURCE_DIR}/model/subcategories.tsv"
  COMMENT "Generating the category tables"
  VERBATIM)
# Headers of QObject classes include these tables, so moc must find them made: a
# target of their own that `feature` (and with it its moc step) waits for, rather than
# sources of `feature`, which would make them wait for moc.
add_custom_target(category_tables DEPENDS ${CATEGORY_TABLES})
add_dependencies(feature category_tables)
