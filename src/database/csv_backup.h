// Backups of the three tables of memories.db as semicolon-separated text files,
// and their restoration. Each returns nullopt on success, else the error text
// (the system's or the database's message).
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace kestrane {

inline constexpr const char* kSettingsCsvHeader = "key;value";
inline constexpr const char* kMemoriesCsvHeader = "category;name;frequency;mode;is_data;filter;preamp";
inline constexpr const char* kEibiCsvHeader = "frequency;station;time;language;target";

// The lines of an import file after its header: the whole file read, checked to
// be UTF-8, split at line feeds (a final one adds no line), one carriage return
// before each line feed removed. The error text when it cannot be read.
using CsvLines = std::variant<std::vector<std::string>, std::string>;
CsvLines read_csv_import_file(const std::filesystem::path& path);

// Exports write the whole file beside the old one and rename it over it only once
// complete: a failure leaves the previous backup as it was.

// The stored settings (not the running values), ordered by key. An unreadable
// table gives a file with the header only.
std::optional<std::string> export_settings_csv(const std::filesystem::path& path);
// Upserts each line of two or more fields (key, value), each committed on its own:
// keys absent from the file keep their values. Stops at the first failure of the
// database itself (locked, full, unreadable); earlier lines stay stored.
std::optional<std::string> import_settings_csv(const std::filesystem::path& path);

// The memory list, ids left out. An unreadable table gives the header only.
std::optional<std::string> export_memories_csv(const std::filesystem::path& path);
// Replaces the memories table with the file's lines of four or more fields, in one
// transaction: all of the file or nothing changed.
std::optional<std::string> import_memories_csv(const std::filesystem::path& path);

// The EiBi rows in storage order; database errors are reported.
std::optional<std::string> export_eibi_csv(const std::filesystem::path& path);
// Replaces the eibi table with the file's lines of five or more fields, in one
// transaction: all of the file or nothing changed.
std::optional<std::string> import_eibi_csv(const std::filesystem::path& path);

} // namespace kestrane
