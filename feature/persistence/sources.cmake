# The store engine reads and writes rows through SQLite's own interface on the
# connections QtSql opens (the Qt driver links the same system library).
pkg_check_modules(SQLITE3 REQUIRED IMPORTED_TARGET sqlite3)
target_link_libraries(feature PUBLIC PkgConfig::SQLITE3)
