/*
 * Fetches the EiBi schedule over HTTP and imports it, sending a status text at each stage.
 * fetch_schedule maps each http_get outcome onto an EibiFetch. download_eibi chains the fetch, the
 * conversion to UTF-8 and the import, sends no further texts once job.stop is set, and sets
 * job.finished last.
 */
#include "eibi_download.h"

#include "app_state.h"
#include "database/eibi.h"
#include "support/windows1252.h"
#include "system/http_get.h"

#include <cstdlib>

namespace kestrane {

namespace {

EibiFetch network_error(std::string description) {
    return {false, {}, kNetworkErrorPrefix + std::move(description)};
}

} // namespace

std::string eibi_url() {
    const char* url = std::getenv(kEibiUrlVariable);
    // A variable set to an empty string falls back to the default address.
    return url != nullptr && *url != '\0' ? url : kEibiDefaultUrl;
}

EibiFetch fetch_schedule(const EibiDownloadOptions& options, EibiJob& job,
                         const std::function<void()>& progress) {
    HttpGetOptions request;
    request.url = options.url;
    request.connect_timeout = options.connect_timeout;
    request.stall_time = options.stall_time;
    request.stall_rate = options.stall_rate;
    request.max_body = options.max_body;
    request.user_agent = std::string("Kestrane/") + kVersionText;
    // The job's stop flag and byte counters go to http_get, so the window can follow the transfer
    // and abort it.
    HttpGetResult got = http_get(request, {&job.stop, &job.received, &job.announced, progress});
    switch (got.outcome) {
    case HttpGetResult::Outcome::Body:
        return {true, std::move(got.body), {}};
    case HttpGetResult::Outcome::NoClient:
        return network_error("initialisation du client HTTP impossible");
    case HttpGetResult::Outcome::HttpError:
        return network_error("HTTP " + std::to_string(got.status));
    case HttpGetResult::Outcome::Unreachable:
        return network_error(std::move(got.message));
    case HttpGetResult::Outcome::BodyFailed:
        break;
    }
    // Reached from BodyFailed.
    return {false, {}, kReadError};
}

void download_eibi(const EibiDownloadOptions& options, EibiJob& job, const EibiReport& report,
                   const std::function<void()>& progress) {
    report("Téléchargement de la base EiBi (A26)...");
    EibiFetch fetch = fetch_schedule(options, job, progress);
    if (!job.stop.load()) {
        if (!fetch.ok) {
            report(std::move(fetch.status));
        } else {
            const std::string text = schedule_text_to_utf8(std::move(fetch.body));
            report("Importation dans SQLite (Transaction)...");
            EibiImport import = import_eibi(text, &job.stop);
            // Recorded even when a stop came after the commit, so the window still knows its lists
            // are stale.
            if (import.committed) job.replaced.store(true);
            if (!job.stop.load()) report(std::move(import.status));
        }
    }
    job.finished.store(true);
}

} // namespace kestrane
