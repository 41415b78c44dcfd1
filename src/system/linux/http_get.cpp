// The download through libcurl.
#include "system/http_get.h"

#include <curl/curl.h>

#include <memory>
#include <mutex>

namespace kestrane {

namespace {

// Five redirects are followed; one more makes curl_easy_perform fail.
constexpr long kMaxRedirects = 5;
// Minimum gap for tick; last_progress starts at the clock's epoch, so the first tick fires.
constexpr auto kProgressInterval = std::chrono::milliseconds(100);

struct CurlDeleter {
    void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};
using CurlHandle = std::unique_ptr<CURL, CurlDeleter>;

// curl_global_init is not safe to run beside other threads' curl calls.
void init_curl_once() {
    static std::once_flag once;
    // call_once keeps the init to one run even when threads call http_get together.
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// One transfer's state, reached by both callbacks through their user pointer; it lives on
// http_get's stack throughout curl_easy_perform.
struct Transfer {
    const HttpGetOptions* options;
    const HttpWatch* watch;
    CURL* handle;
    std::string body;
    long error_status = 0; // an HTTP status of 400 or more
    // Set by the first accepted write, so the status is checked only once.
    bool body_began = false;
    // Tells a refusal at the cap apart from other aborted writes.
    bool over_cap = false;
    std::chrono::steady_clock::time_point last_progress{};

    bool stopped() const { return watch->stop != nullptr && watch->stop->load(); }
};

// Progress for the window, at most ten times a second.
void tick(Transfer& transfer) {
    const auto now = std::chrono::steady_clock::now();
    if (transfer.watch->progress && now - transfer.last_progress >= kProgressInterval) {
        transfer.last_progress = now;
        transfer.watch->progress();
    }
}

std::size_t on_body(char* data, std::size_t size, std::size_t count, void* user) {
    auto& transfer = *static_cast<Transfer*>(user);
    const std::size_t bytes = size * count;
    // Any return short of bytes makes curl abort with a write error; 0 serves stop, error status
    // and cap alike.
    if (transfer.stopped()) return 0;
    if (!transfer.body_began) {
        // An error page is not the body asked for: stop before taking it.
        long status = 0;
        curl_easy_getinfo(transfer.handle, CURLINFO_RESPONSE_CODE, &status);
        // Example: a 404 page's first chunk records 404 and returns 0, and http_get reports
        // HttpError 404 instead of the write error.
        if (status >= 400) {
            transfer.error_status = status;
            return 0;
        }
        transfer.body_began = true;
    }
    // Example with the 64 MiB default: 67108000 bytes held plus a 1000-byte chunk exceeds
    // 67108864, so the chunk is refused whole.
    if (transfer.body.size() + bytes > transfer.options->max_body) {
        transfer.over_cap = true;
        return 0;
    }
    transfer.body.append(data, bytes);
    if (transfer.watch->received) transfer.watch->received->store(transfer.body.size());
    tick(transfer);
    return bytes;
}

int on_progress(void* user, curl_off_t total, curl_off_t, curl_off_t, curl_off_t) {
    auto& transfer = *static_cast<Transfer*>(user);
    // curl passes 0 while the length is unknown, so announced stays as it was.
    if (total > 0 && transfer.watch->announced)
        transfer.watch->announced->store(static_cast<std::uint64_t>(total));
    tick(transfer);
    return transfer.stopped() ? 1 : 0; // non-zero aborts the transfer
}

bool starts_with_https(const std::string& url) {
    return url.size() >= 8 && curl_strnequal(url.c_str(), "https://", 8);
}

} // namespace

HttpGetResult http_get(const HttpGetOptions& options, const HttpWatch& watch) {
    using Outcome = HttpGetResult::Outcome;
    init_curl_once();
    CurlHandle handle(curl_easy_init());
    if (!handle) return {Outcome::NoClient, {}, 0, {}};
    CURL* curl = handle.get();
    Transfer transfer{&options, &watch, curl, {}, 0, false, false, {}};
    // curl writes its detailed failure text here; it must outlive curl_easy_perform.
    char error[CURL_ERROR_SIZE] = {};

    curl_easy_setopt(curl, CURLOPT_URL, options.url.c_str());
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, error);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    // Redirects stay on HTTPS once the address is HTTPS.
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(curl, CURLOPT_MAXREDIRS, kMaxRedirects);
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR,
                     starts_with_https(options.url) ? "https" : "http,https");
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(options.connect_timeout.count()));
    // With the defaults, under 1024 bytes a second for 30 seconds in a row aborts the transfer.
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, options.stall_rate);
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, static_cast<long>(options.stall_time.count()));
    // Refused at once when the announced length is already over the cap.
    curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(options.max_body));
    if (!options.user_agent.empty()) curl_easy_setopt(curl, CURLOPT_USERAGENT, options.user_agent.c_str());
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, on_body);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &transfer);
    // Without this, on_progress never runs and a stop is seen only at body writes.
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, on_progress);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &transfer);

    const CURLcode code = curl_easy_perform(curl);
    long status = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    // Checked first, because a status caught in on_body makes perform fail with a write error.
    if (transfer.error_status >= 400) return {Outcome::HttpError, {}, transfer.error_status, {}};
    if (code == CURLE_OK && status >= 400) return {Outcome::HttpError, {}, status, {}};
    if (code == CURLE_OK) return {Outcome::Body, std::move(transfer.body), status, {}};
    // Once a successful answer has begun (or is known to be too long), the failure is one of reading its
    // body.
    const bool answered = transfer.body_began || (status >= 200 && status < 300);
    // Example: a 200 answer cut off midway has body_began set, so BodyFailed; a refused connection
    // leaves status 0 and no body, so Unreachable.
    if (answered || transfer.over_cap || code == CURLE_FILESIZE_EXCEEDED)
        return {Outcome::BodyFailed, {}, status, {}};
    // curl's own buffer text when it was filled, else the generic text for the code.
    return {Outcome::Unreachable, {}, 0, error[0] != '\0' ? error : curl_easy_strerror(code)};
}

} // namespace kestrane
