#pragma once

// The database's file name in the working folder, the fixed login of the embedded engine and the
// character set its texts are stored in: the data module attaches with them, and the database
// location falls back on them when the settings name none.
namespace database_defaults {
inline constexpr const char* file = "termaro.fdb";
inline constexpr const char* userName = "SYSDBA";
inline constexpr const char* password = "quorvenda";
inline constexpr const char* charset = "WIN1250";
}  // namespace database_defaults
