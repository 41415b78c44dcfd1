// Backups of the three tables of memories.db as semicolon-separated text files,
// and their restoration. Each returns nullopt on success, else the error text
// (the system's or the database's message).
#pragma once

#include "database.h"

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace kestrane {

inline constexpr const char* kSettingsCsvHeader = "key;value";
inline constexpr const char* kMemoriesCsvHeader = "category;name;frequency;mode;is_data;filter;preamp";
inline constexpr const char* kEibiCsvHeader = "frequency;station;time;language;target";

// The records of an import file after its header: the whole file read, a UTF-8
// byte-order mark skipped, text that is not UTF-8 read as Windows-1252 (as a
// spreadsheet on a French Windows saves it; `windows1252` says so), split where
// the export ends a record: at a line feed outside double quotes (a final one adds
// no record), one carriage return before it removed. A line break inside quotes
// stays in its field. The error text when it cannot be read.
using CsvLines = std::variant<std::vector<std::string>, std::string>;
CsvLines read_csv_import_file(const std::filesystem::path& path, bool* windows1252 = nullptr);

// What an import of a file stores, or would store before it replaces a whole
// table. A record is refused when a value is one the program cannot use (a
// frequency the radio does not tune, filter 9, an unknown mode, a blank name);
// an empty record is no row and no refusal.
inline constexpr std::size_t kNamedRefusals = 10;
struct CsvFileRows {
    std::uint64_t rows = 0; // records that are stored
    bool windows1252 = false;
    std::uint64_t refused = 0;
    std::vector<std::uint64_t> refused_lines; // the first kNamedRefusals, by the file's line numbers
};

// A long import seen from another thread: the records read so far, and a request
// to stop (the import then rolls back and changes nothing).
struct CsvProgress {
    std::atomic<std::uint64_t> records{0};
    std::atomic<bool> stop{false};
    // Called on the importing thread every kCsvProgressRecords records.
    std::function<void(std::uint64_t records)> report;
};
inline constexpr std::uint64_t kCsvProgressRecords = 4096;
inline constexpr const char* kCsvImportStopped = "importation abandonnée";

struct CsvTableImport {
    std::optional<std::string> error; // nothing changed when set
    CsvFileRows rows;
};

// Exports write the whole file beside the old one and rename it over it only once
// complete: a failure leaves the previous backup as it was.

// The stored settings, ordered by key. An unreadable table gives a file with the
// header only.
std::optional<std::string> export_settings_csv(const std::filesystem::path& path);
// The given settings, ordered by key (the window gives the running values).
std::optional<std::string> export_settings_rows_csv(const std::filesystem::path& path,
                                                    const SettingsMap& settings);
// Upserts each line of two or more fields (key, value), each committed on its own:
// keys absent from the file keep their values. Stops at the first failure of the
// database itself (locked, full, unreadable); earlier lines stay stored.
std::optional<std::string> import_settings_csv(const std::filesystem::path& path);
// The same, adding to `stored` each pair that was stored, in file order.
std::optional<std::string> import_settings_csv_into(const std::filesystem::path& path,
                                                    std::vector<std::pair<std::string, std::string>>& stored,
                                                    bool* windows1252 = nullptr);

// Text fields of the memories and EiBi files are written in the spreadsheet-safe
// form of csv_escape_text and read back without it.

// The memory list, ids left out. An unreadable table gives the header only.
std::optional<std::string> export_memories_csv(const std::filesystem::path& path);
// Replaces the memories table with the file's rows in one transaction: all of
// the file or nothing changed. A row holds category, name, frequency (Hz, in the
// radio's range), mode (one of the five texts), then optionally is_data (0 or
// 1), filter (1-3) and preamp (0-2), an empty one taking 0, 1 and 0; category
// and name are not blank. Any other record is refused, the rest imported.
std::optional<std::string> import_memories_csv(const std::filesystem::path& path);
CsvTableImport import_memories_csv_rows(const std::filesystem::path& path, CsvProgress* progress = nullptr);

// What an import of the file would store and refuse, or why it cannot be read.
std::variant<CsvFileRows, std::string> memories_csv_rows(const std::filesystem::path& path,
                                                         CsvProgress* progress = nullptr);

// The EiBi rows in storage order; database errors are reported.
std::optional<std::string> export_eibi_csv(const std::filesystem::path& path);
// Replaces the eibi table with the file's rows in one transaction: all of the
// file or nothing changed. A row holds a frequency in Hz (a whole number) and
// station, time, language and target; any other record is refused.
std::optional<std::string> import_eibi_csv(const std::filesystem::path& path);
CsvTableImport import_eibi_csv_rows(const std::filesystem::path& path, CsvProgress* progress = nullptr);
std::variant<CsvFileRows, std::string> eibi_csv_rows(const std::filesystem::path& path,
                                                     CsvProgress* progress = nullptr);

// How many rows the table holds now (0 when it cannot be read): what an import replaces.
std::uint64_t memories_table_rows();
std::uint64_t eibi_table_rows();

} // namespace kestrane
