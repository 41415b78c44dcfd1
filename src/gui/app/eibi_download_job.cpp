#include "eibi_download_job.h"

#include "csv_import_job.h"

#include <system_error>
#include <thread>

namespace kestrane {

void start_eibi_download(AppState& app, EibiDownloadOptions options) {
    if (eibi_download_running(app)) return;
    // Both would replace a table; the second would wait for the first's lock and fail.
    if (csv_import_running(app)) {
        app.status_line = "Impossible de télécharger pendant un import CSV : attendez qu'il finisse.";
        return;
    }
    // The last job's texts still waiting: its final word stays shown until the new job speaks.
    if (app.eibi_status_receiver)
        for (auto left = app.eibi_status_receiver->try_recv(); left.status == RecvStatus::Value;
             left = app.eibi_status_receiver->try_recv())
            app.status_line = std::move(*left.value);
    auto [sender, receiver] = make_channel<std::string>();
    auto job = std::make_shared<EibiJob>();
    std::shared_ptr<RedrawRequester> redraw = app.redraw;
    try {
        std::thread([sender = std::move(sender), redraw, job, options = std::move(options)] {
            // A text the window no longer takes wakes nobody.
            const EibiReport report = [&](std::string text) {
                const bool sent = sender.send(std::move(text));
                if (sent && redraw) redraw->request_redraw();
                return sent;
            };
            const auto progress = [&] {
                job->news.store(true);
                if (redraw) redraw->request_redraw();
            };
            download_eibi(options, *job, report, progress);
            job->news.store(true);
            if (redraw) redraw->request_redraw();
        }).detach();
    } catch (const std::system_error& error) {
        // Nothing started: the button stays for another try.
        app.status_line = std::string("Erreur : téléchargement impossible à lancer (") + error.what() + ").";
        return;
    }
    app.eibi_status_receiver.emplace(std::move(receiver));
    app.eibi_job = std::move(job);
}

bool eibi_download_running(const AppState& app) {
    return app.eibi_job && !app.eibi_job->finished.load();
}

bool stop_eibi_download(AppState& app, std::chrono::steady_clock::duration limit) {
    if (!app.eibi_job) return true;
    app.eibi_job->stop.store(true);
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!app.eibi_job->finished.load()) {
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

} // namespace kestrane
