// The import of a downloaded schedule: one transaction, one prepared statement.
#include "eibi.h"
#include "eibi_lines.h"
#include "eibi_table.h"

#include <sqlite3.h>

#include <optional>
#include <string>

namespace kestrane {

namespace {

EibiImport failed(std::string status) {
    EibiImport result;
    result.status = std::move(status);
    return result;
}

// How many lines go by between two looks at the stop flag (and two progress calls).
constexpr std::uint64_t kStopCheckLines = 256;

constexpr const char* kKept = " ; la base EiBi précédente est conservée.";

// Why an import that would store no row is rolled back: a portal's page or an
// empty answer must not replace the schedule with nothing.
std::string nothing_stored(std::string_view text, std::uint64_t stations, bool prepared,
                           const std::string& database_error) {
    if (!prepared) return "Erreur SQLite : " + database_error + kKept;
    if (text.empty()) return std::string("Erreur : la réponse est vide") + kKept;
    if (stations == 0)
        return std::string("Erreur : la réponse n'est pas une grille EiBi (aucune station lisible)") + kKept;
    return "Erreur : aucune station n'a pu être enregistrée (" + database_error + ")" + kKept;
}

// An answer is a schedule when at least half of its lines are stations, and when
// it holds at least a tenth of the rows it replaces: a portal's page with one
// line shaped like a station, or a cut answer, must not replace the schedule.
constexpr std::uint64_t kMinStoredShareDivisor = 10;

std::optional<std::string> not_a_schedule(std::uint64_t stations, std::uint64_t lines, std::uint64_t before) {
    if (stations * 2 < lines)
        return "Erreur : la réponse n'est pas une grille EiBi (" + std::to_string(stations) +
               (stations == 1 ? " station lisible sur " : " stations lisibles sur ") + std::to_string(lines) +
               " lignes)" + kKept;
    if (stations < before / kMinStoredShareDivisor)
        return "Erreur : la réponse ne compte que " + std::to_string(stations) + " stations contre " +
               std::to_string(before) + " dans la base" + kKept;
    return std::nullopt;
}

std::uint64_t rows_now(const Connection& db) {
    Statement count = db.prepare("SELECT COUNT(*) FROM eibi");
    if (!count || count.step() != SQLITE_ROW) return 0;
    return static_cast<std::uint64_t>(count.column_int64(0).value_or(0));
}

} // namespace

EibiImport import_eibi(std::string_view text, const std::atomic<bool>* stop, const EibiProgress& progress) {
    const Connection db = open_database(LockWait::Long);
    if (!db) return failed("Erreur : memories.db verrouillé.");
    if (db.execute("BEGIN DEFERRED")) return failed("Erreur de transaction SQLite.");
    const std::uint64_t before = rows_now(db);
    (void)db.execute(eibi_table::kDeleteAll);

    EibiImport result;
    bool stopped = false;
    bool prepared = false;
    std::uint64_t stations = 0;   // lines that are stations, stored or not
    std::uint64_t text_lines = 0; // lines with something on them, the header aside
    std::string last_error;
    {
        Statement insert = db.prepare(eibi_table::kInsert);
        prepared = static_cast<bool>(insert);
        if (!prepared) last_error = db.error_message();
        std::uint64_t lines = 0;
        for_each_line(text, [&](std::string_view line) {
            if (stopped) return;
            if (++lines % kStopCheckLines == 0) {
                if (stop != nullptr && stop->load()) {
                    stopped = true;
                    return;
                }
                if (progress) progress(result.stored);
            }
            if (!line.starts_with("kHz") && !trim_white_space(line).empty()) ++text_lines;
            const auto station = parse_eibi_line(line);
            if (!station || !insert) return;
            ++stations;
            // A row that cannot be written is left out; the others still go in.
            const bool bound = eibi_table::bind_frequency(insert, 1, station->frequency) &&
                               insert.bind_text(2, station->station) && insert.bind_text(3, station->time) &&
                               insert.bind_text(4, station->language) && insert.bind_text(5, station->target);
            if (bound && insert.step() == SQLITE_DONE)
                ++result.stored;
            else
                last_error = db.error_message();
            insert.reset();
            // A full disk or an I/O error can end the transaction behind our back:
            // the rows after it would be committed one by one over the old table.
            if (!db.in_transaction()) stopped = true;
        });
    }
    if (stopped && !db.in_transaction())
        return failed("Erreur lors de l'importation : " + db.error_message());
    if (stopped) {
        (void)db.execute("ROLLBACK");
        return failed("Importation abandonnée.");
    }
    if (result.stored == 0) {
        (void)db.execute("ROLLBACK");
        return failed(nothing_stored(text, stations, prepared, last_error));
    }
    if (auto refusal = not_a_schedule(stations, text_lines, before)) {
        (void)db.execute("ROLLBACK");
        return failed(std::move(*refusal));
    }
    if (const auto error = db.execute("COMMIT"); error || db.in_transaction()) {
        // An engine that ended the transaction itself has already rolled it back.
        if (db.in_transaction()) (void)db.execute("ROLLBACK");
        result.stored = 0;
        result.status = "Erreur lors du commit final" + (error ? " : " + *error : std::string()) + ".";
        return result;
    }
    result.committed = true;
    result.status = "Succès ! " + std::to_string(result.stored) + " stations enregistrées.";
    return result;
}

} // namespace kestrane
