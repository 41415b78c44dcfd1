// The long half of a table import (memories, the EiBi schedule) on a thread of
// its own: the window keeps drawing and says how far the file has been read;
// the outcome comes back through a channel and is applied on the window thread.
#pragma once

#include "app_state.h"
#include "comm/channel.h"
#include "database/csv_backup.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>
#include <variant>

namespace kestrane {

// Reading the file before the question, or replacing the table after it.
enum class CsvImportStep { Examine, Replace };

// What the job sends once, as its last word.
struct CsvImportOutcome {
    std::variant<CsvFileRows, std::string> examined; // Examine: the file's rows or why it cannot be read
    std::uint64_t table_rows = 0;                    // Examine: what the import would replace
    CsvTableImport replaced;                         // Replace
};

struct CsvImportJob {
    CsvImportStep step = CsvImportStep::Examine;
    PendingImport::Table table = PendingImport::Table::Memories;
    std::string file;              // as typed
    std::string status_before;     // the status the progress texts stand in for while examining
    bool windows1252 = false;      // Replace: what the question knew of the file
    CsvProgress progress;          // shared with the job's thread
    std::atomic<bool> news{false}; // records read the window has not shown yet
    std::atomic<bool> finished{false};
    std::optional<Receiver<CsvImportOutcome>> outcome;
};

// "Lecture du fichier : 12 345 lignes…" or "Import en cours : 12 345 lignes…".
std::string csv_progress_text(CsvImportStep step, std::uint64_t records);

inline constexpr const char* kImportBesideDownload =
    "Import impossible pendant le téléchargement EiBi : attendez qu'il finisse.";

// Starts the job: one at a time (while one runs nothing else happens), and not
// beside a running EiBi download (said in csv_status). False when nothing started.
bool start_csv_import(AppState& app, CsvImportStep step, PendingImport::Table table,
                      bool windows1252 = false);

bool csv_import_running(const AppState& app);

// Each frame: the progress text when it moved, and the outcome once it came,
// applied by `apply`. True when something changed that the window shows.
using CsvImportApply = void (*)(AppState&, const CsvImportJob&, CsvImportOutcome&);
bool take_csv_import(AppState& app, CsvImportApply apply);

// Asks a running job to stop (its transaction rolls back) and waits up to
// `limit` for it. True when no job is left running.
bool stop_csv_import(AppState& app, std::chrono::steady_clock::duration limit);

} // namespace kestrane
