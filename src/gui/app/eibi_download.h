// The download-and-import job of the EiBi schedule. It runs on a thread of its
// own, with its own database connection, and reports through status texts.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

namespace kestrane {

inline constexpr const char* kEibiDefaultUrl = "https://www.eibispace.de/dx/sked-a26.csv";
// When set, replaces the whole address (a mirror, or a file served on this machine).
inline constexpr const char* kEibiUrlVariable = "KESTRANE_EIBI_URL";

// The schedule's address: KESTRANE_EIBI_URL when set and not empty, else the EiBi server's.
std::string eibi_url();

struct EibiDownloadOptions {
    std::string url = eibi_url();
    std::chrono::milliseconds connect_timeout{15000};
    // A transfer slower than stall_rate bytes a second for stall_time is abandoned.
    std::chrono::seconds stall_time{30};
    long stall_rate = 1024;
    std::uint64_t max_body = std::uint64_t{64} << 20;
};

// What the job and the window share besides the status texts.
struct EibiJob {
    std::atomic<bool> stop{false};     // set by the window when the program leaves
    std::atomic<bool> finished{false}; // set by the job as its last act
    std::atomic<std::uint64_t> received{0};
    std::atomic<std::uint64_t> announced{0}; // the body's announced length; 0 while unknown
    std::atomic<bool> news{false};           // progress the window has not drawn yet
    std::atomic<bool> replaced{false};       // the import committed: the window's lists are stale
};

// Sends one status text; returns whether it was delivered.
using EibiReport = std::function<bool(std::string)>;

// The body of an HTTP GET, or the status text of its failure.
struct EibiFetch {
    bool ok = false;
    std::string body;   // when ok
    std::string status; // when not: "Erreur réseau : ..." or the read error
};

inline constexpr const char* kNetworkErrorPrefix = "Erreur réseau : ";
inline constexpr const char* kReadError = "Erreur lors de la lecture des données réseau.";

// One GET of options.url, following at most 5 redirects and never from HTTPS to
// HTTP. Progress goes into `job`; `progress` is called about ten times a second
// while the transfer runs, so the window can show it.
EibiFetch fetch_schedule(const EibiDownloadOptions& options, EibiJob& job,
                         const std::function<void()>& progress);

// The whole job: report the start, fetch, report the import, import, report the
// outcome; `job.finished` is set at the end. Nothing of the table changes unless
// the import commits.
void download_eibi(const EibiDownloadOptions& options, EibiJob& job, const EibiReport& report,
                   const std::function<void()>& progress);

} // namespace kestrane
