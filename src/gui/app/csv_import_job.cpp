/*
 * Runs one step of a CSV table import on a detached thread and hands its outcome back to the
 * window thread. start_csv_import builds a shared CsvImportJob and gives the thread a channel
 * sender. The job's progress callback sets news and asks for a redraw. Each frame, take_csv_import
 * turns news into a progress text. Once the channel yields a value or ends, it clears app.csv_job
 * and applies the outcome. stop_csv_import raises the stop flag and polls finished.
 */
#include "csv_import_job.h"

#include "eibi_download_job.h"

#include <filesystem>
#include <system_error>
#include <thread>

namespace kestrane {

namespace {

// 12345 as "12 345".
std::string grouped(std::uint64_t n) {
    std::string digits = std::to_string(n);
    // Inserts from the right so earlier positions stay valid: "1234567" gets a space at 4, then at
    // 1, giving "1 234 567"; at most 3 digits never get one.
    for (std::size_t at = digits.size(); at > 3; at -= 3) digits.insert(at - 3, 1, ' ');
    return digits;
}

CsvImportOutcome run_job(CsvImportJob& job) {
    const bool memories = job.table == PendingImport::Table::Memories;
    CsvImportOutcome outcome;
    if (job.step == CsvImportStep::Examine) {
        outcome.examined =
            memories ? memories_csv_rows(job.file, &job.progress) : eibi_csv_rows(job.file, &job.progress);
        // Counted on the thread as well, so the question can say how many rows the file would
        // replace.
        outcome.table_rows = memories ? memories_table_rows() : eibi_table_rows();
    } else {
        outcome.replaced = memories ? import_memories_csv_rows(job.file, &job.progress)
                                    : import_eibi_csv_rows(job.file, &job.progress);
    }
    return outcome;
}

} // namespace

std::string csv_progress_text(CsvImportStep step, std::uint64_t records) {
    return std::string(step == CsvImportStep::Examine ? "Lecture du fichier : " : "Import en cours : ") +
           grouped(records) + " lignes…";
}

bool start_csv_import(AppState& app, CsvImportStep step, PendingImport::Table table, bool windows1252) {
    if (csv_import_running(app)) return false; // the running one says how far it is
    if (eibi_download_running(app)) {
        app.csv_status = kImportBesideDownload;
        return false;
    }
    auto job = std::make_shared<CsvImportJob>();
    job->step = step;
    job->table = table;
    job->file = table == PendingImport::Table::Memories ? app.csv_memories_file : app.csv_eibi_file;
    // The thread reads it later: a relative name is taken where it was typed.
    std::error_code error;
    if (auto absolute = std::filesystem::absolute(job->file, error); !error) job->file = absolute.string();
    job->status_before = app.csv_status;
    job->windows1252 = windows1252;
    std::shared_ptr<RedrawRequester> redraw = app.redraw;
    // The job is captured as a raw pointer because the callback is stored inside the job itself; a
    // shared_ptr there would make the job own itself.
    job->progress.report = [job = job.get(), redraw, hook = app.csv_progress_hook](std::uint64_t records) {
        job->news.store(true);
        if (redraw) redraw->request_redraw();
        if (hook) hook(records);
    };
    auto [sender, receiver] = make_channel<CsvImportOutcome>();
    job->outcome.emplace(std::move(receiver));
    try {
        std::thread([sender = std::move(sender), redraw, job] {
            // The window may be gone (it stopped waiting at exit): the outcome is then dropped.
            sender.send(run_job(*job));
            // Set only after the send, so stop_csv_import stops waiting only once the outcome is
            // already in the channel.
            job->finished.store(true);
            if (redraw) redraw->request_redraw();
        }).detach();
    } catch (const std::system_error& error) {
        app.csv_status = std::string("Erreur : import impossible à lancer (") + error.what() + ").";
        return false;
    }
    app.csv_status = csv_progress_text(step, 0);
    app.csv_job = std::move(job);
    return true;
}

bool csv_import_running(const AppState& app) {
    return app.csv_job != nullptr;
}

bool take_csv_import(AppState& app, CsvImportApply apply) {
    if (!app.csv_job) return false;
    bool changed = false;
    if (app.csv_job->news.exchange(false)) {
        app.csv_status = csv_progress_text(app.csv_job->step, app.csv_job->progress.records.load());
        changed = true;
    }
    auto received = app.csv_job->outcome->try_recv();
    // Empty means the thread is still working; any other status ends the job.
    if (received.status == RecvStatus::Empty) return changed;
    // Done (or its thread ended without a word): the next import may start.
    const std::shared_ptr<CsvImportJob> job = std::move(app.csv_job);
    // Only a received value is applied; a channel closed without one just frees the slot for the
    // next import.
    if (received.status == RecvStatus::Value) apply(app, *job, *received.value);
    return true;
}

bool stop_csv_import(AppState& app, std::chrono::steady_clock::duration limit) {
    if (!app.csv_job) return true;
    app.csv_job->progress.stop.store(true);
    const auto deadline = std::chrono::steady_clock::now() + limit;
    // Polled every 10 ms; on timeout csv_job stays set, so the import still counts as running.
    while (!app.csv_job->finished.load()) {
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    app.csv_job.reset();
    return true;
}

} // namespace kestrane
