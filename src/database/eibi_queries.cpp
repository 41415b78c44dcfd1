// The window's queries of the eibi table. The frequency windows are index range
// scans on idx_eibi_freq: they run on every tuning step. Rows come by frequency,
// then a station's broadcasts together in the order of their times.
#include "eibi.h"
#include "eibi_lines.h"
#include "eibi_table.h"

#include <sqlite3.h>

#include <string>

namespace kestrane {

namespace {

using eibi_table::kColumns;

constexpr char kOrder[] = " ORDER BY frequency ASC, station ASC, time ASC, id ASC";
constexpr auto kWindowQuery = sql_text(
    "SELECT ", kColumns, " FROM eibi WHERE frequency >= ?1 AND frequency <= ?2", kOrder, " LIMIT 50");
constexpr auto kNameQuery =
    sql_text("SELECT ", kColumns, " FROM eibi WHERE station LIKE ?1", kOrder, " LIMIT 50");
constexpr auto kNearQuery =
    sql_text("SELECT ", kColumns, " FROM eibi WHERE frequency >= ?1 AND frequency <= ?2", kOrder);

// Every readable row, its columns in kColumns' order; one whose frequency or
// any text cannot be read is left out.
std::vector<EibiStation> read_rows(Statement& rows) {
    std::vector<EibiStation> stations;
    while (rows.step() == SQLITE_ROW) {
        auto frequency = rows.column_integer<std::uint64_t>(0);
        auto station = rows.column_text(1);
        auto time = rows.column_text(2);
        auto language = rows.column_text(3);
        auto target = rows.column_text(4);
        if (!frequency || !station || !time || !language || !target) continue;
        stations.push_back(
            {std::move(*station), std::move(*time), std::move(*language), std::move(*target), *frequency});
    }
    return stations;
}

std::vector<EibiStation> in_window(const char* sql, std::uint64_t low, std::uint64_t high) {
    const Connection db = open_existing_database();
    if (!db) return {};
    Statement rows = db.prepare(sql);
    if (!rows) return {};
    if (!eibi_table::bind_frequency(rows, 1, low) || !eibi_table::bind_frequency(rows, 2, high)) return {};
    return read_rows(rows);
}

} // namespace

std::vector<EibiStation> search_eibi(std::string_view text, std::uint64_t frequency) {
    if (trim_white_space(text).empty())
        return in_window(kWindowQuery.data(), saturating_sub(frequency, kEmptySearchSpan),
                         saturating_add(frequency, kEmptySearchSpan));
    if (const auto hertz = kilohertz_text_to_hertz(text))
        return in_window(kWindowQuery.data(), saturating_sub(*hertz, kSearchTextSpan),
                         saturating_add(*hertz, kSearchTextSpan));
    // The operator's % and _ work as wildcards; the text is a bound value, never SQL.
    const Connection db = open_existing_database();
    if (!db) return {};
    Statement rows = db.prepare(kNameQuery.data());
    if (!rows) return {};
    if (!rows.bind_text(1, "%" + std::string(text) + "%")) return {};
    return read_rows(rows);
}

std::vector<EibiStation> stations_near(std::uint64_t frequency) {
    return stations_between(saturating_sub(frequency, kNearSpan), saturating_add(frequency, kNearSpan));
}

std::vector<EibiStation> stations_between(std::uint64_t low, std::uint64_t high) {
    return in_window(kNearQuery.data(), low, high);
}

} // namespace kestrane
