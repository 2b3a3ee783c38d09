# Localisation: the accessors and the per-language tables are generated from the
# manifest; the tables are compiled into the library as Qt resources.
set(L10N_MANIFEST_DIR "${CMAKE_CURRENT_SOURCE_DIR}/localization/manifest")
set(L10N_GENERATOR "${CMAKE_CURRENT_SOURCE_DIR}/localization/generate_l10n.py")
set(L10N_OUT_DIR "${CMAKE_CURRENT_BINARY_DIR}/generated/localization")

file(GLOB L10N_MANIFEST_FILES CONFIGURE_DEPENDS "${L10N_MANIFEST_DIR}/*.tsv")
# The shipped languages decide which tables exist, so they are read when configuring.
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${L10N_MANIFEST_DIR}/languages.txt")
file(STRINGS "${L10N_MANIFEST_DIR}/languages.txt" L10N_LANGUAGE_LINES)
set(L10N_TABLES "")
foreach(line IN LISTS L10N_LANGUAGE_LINES)
  string(REGEX REPLACE "#.*" "" code "${line}")
  string(STRIP "${code}" code)
  if(code)
    list(APPEND L10N_TABLES "${L10N_OUT_DIR}/bundle/${code}.lproj/Localizable.tsv")
  endif()
endforeach()

add_custom_command(
  OUTPUT "${L10N_OUT_DIR}/L10nAccessors.inc" "${L10N_OUT_DIR}/L10nAccessors.cpp"
         "${L10N_OUT_DIR}/l10n_tables.qrc" ${L10N_TABLES}
  COMMAND "${Python3_EXECUTABLE}" "${L10N_GENERATOR}" --manifest "${L10N_MANIFEST_DIR}" --out "${L10N_OUT_DIR}"
  DEPENDS "${TILLWISE_CODEGEN}" "${L10N_GENERATOR}" ${L10N_MANIFEST_FILES} "${L10N_MANIFEST_DIR}/languages.txt"
  COMMENT "Generating localisation accessors and tables"
  VERBATIM)

add_custom_command(
  OUTPUT "${L10N_OUT_DIR}/qrc_l10n_tables.cpp"
  COMMAND Qt6::rcc --name l10n_tables --output "${L10N_OUT_DIR}/qrc_l10n_tables.cpp"
          "${L10N_OUT_DIR}/l10n_tables.qrc"
  DEPENDS "${L10N_OUT_DIR}/l10n_tables.qrc" ${L10N_TABLES} Qt6::rcc
  COMMENT "Compiling localisation tables into resources"
  VERBATIM)

set(L10N_GENERATED_SOURCES
  "${L10N_OUT_DIR}/L10nAccessors.inc" "${L10N_OUT_DIR}/L10nAccessors.cpp"
  "${L10N_OUT_DIR}/qrc_l10n_tables.cpp")
set_source_files_properties(${L10N_GENERATED_SOURCES} PROPERTIES GENERATED TRUE SKIP_AUTOGEN TRUE)
target_sources(feature PRIVATE ${L10N_GENERATED_SOURCES})
