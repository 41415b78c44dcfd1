// What the database targets share: memories.db in the current folder, made once,
// and the rows of a table read straight from it.
#pragma once

#include "database/connection.h"
#include "database/database.h"

#include <sqlite3.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

namespace kestrane::fuzz {

inline void ensure_database() {
    if (!std::filesystem::exists(kDatabaseFile)) (void)init_and_load_memories();
#ifdef KESTRANE_LIBFUZZER
    // One idle connection held for the whole run (in its one folder): the others
    // then open and close without setting up and tearing down the write-ahead
    // log each time. It holds no lock.
    static const Connection keeper = open_existing_database();
    (void)keeper;
#endif
}

inline void write_bytes(const char* name, std::string_view bytes) {
    std::ofstream out(name, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Every row as text, in storage order: what a reader of the table would get.
inline std::vector<std::vector<std::string>> table_rows(const char* select) {
    std::vector<std::vector<std::string>> rows;
    const Connection db = open_existing_database();
    sqlite3_stmt* raw = nullptr;
    if (!db || sqlite3_prepare_v2(db.get(), select, -1, &raw, nullptr) != SQLITE_OK) return rows;
    while (sqlite3_step(raw) == SQLITE_ROW) {
        auto& row = rows.emplace_back();
        for (int c = 0; c < sqlite3_column_count(raw); ++c) {
            const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(raw, c));
            row.emplace_back(text ? std::string(text, static_cast<std::size_t>(sqlite3_column_bytes(raw, c)))
                                  : "<null>");
        }
    }
    sqlite3_finalize(raw);
    return rows;
}

inline std::vector<std::vector<std::string>> eibi_rows() {
    return table_rows("SELECT frequency, station, time, language, target FROM eibi ORDER BY id");
}
inline std::vector<std::vector<std::string>> memory_rows() {
    return table_rows(
        "SELECT category, name, frequency, mode, is_data, filter, preamp FROM memories ORDER BY id");
}

} // namespace kestrane::fuzz
