// The EiBi schedule in memories.db: the import of a downloaded file and the
// queries of the window. Each call opens its own connection.
#pragma once

#include "eibi_station.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace kestrane {

// The window queries: as wide as the kHz a search text names, around the
// frequency for an empty text, and around the frequency for the card.
inline constexpr std::uint64_t kSearchTextSpan = 10000;
inline constexpr std::uint64_t kEmptySearchSpan = 100000;
inline constexpr std::uint64_t kNearSpan = 2000;

struct EibiImport {
    bool committed = false;
    std::uint64_t stored = 0; // rows inserted, header and skipped lines not counted
    std::string status;       // the text the download reports
};

// Replaces the eibi table with the stations of `text` (UTF-8) in one
// transaction. When `stop` becomes true, when not one station would be stored
// (an empty answer, a web page, a table that refuses every row), when fewer
// than half of the lines are stations (a page with one such line), or when the
// stations are fewer than a tenth of the rows the table held, the transaction
// is rolled back, the table keeps its rows and the status says why.
// `progress`, when given, is called with the rows stored so far every few hundred
// lines, inside the open transaction.
using EibiProgress = std::function<void(std::uint64_t stored)>;
EibiImport import_eibi(std::string_view text, const std::atomic<bool>* stop = nullptr,
                       const EibiProgress& progress = {});

// The EIBI tab: for an empty (after trimming) text, at most 50 stations within
// 100 kHz of `frequency`; for a text that is a number, those within 10 kHz of
// that many kHz; otherwise stations whose name is LIKE %text%. By frequency.
std::vector<EibiStation> search_eibi(std::string_view text, std::uint64_t frequency);

// Every station within 2 kHz of `frequency`, by frequency.
std::vector<EibiStation> stations_near(std::uint64_t frequency);

// Every station from `low` to `high` Hz, both included, by frequency.
std::vector<EibiStation> stations_between(std::uint64_t low, std::uint64_t high);

// a - b and a + b, held within 0 and the 64-bit maximum.
constexpr std::uint64_t saturating_sub(std::uint64_t a, std::uint64_t b) {
    return a > b ? a - b : 0;
}
constexpr std::uint64_t saturating_add(std::uint64_t a, std::uint64_t b) {
    return a + b < a ? UINT64_MAX : a + b;
}

} // namespace kestrane
