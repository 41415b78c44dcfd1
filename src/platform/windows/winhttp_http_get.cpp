// The download through WinHTTP, with the rules of the Linux path: the system's
// certificate checks, at most 5 redirects and never from HTTPS to HTTP, a connect
// timeout, a stall limit, a size cap, progress.
#include "net/http_get.h"
#include "wide_text.h"

#include <windows.h>
#include <winhttp.h>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <thread>

namespace kestrane {
namespace {

constexpr int kMaxRedirects = 5;
// The watcher's period: progress calls and stall checks happen once per tick.
constexpr auto kTick = std::chrono::milliseconds(100);

// Owns one WinHTTP handle and closes it on destruction; it cannot be copied, so a handle is never
// closed twice through it.
struct Internet {
    HINTERNET handle = nullptr;
    explicit Internet(HINTERNET h = nullptr) : handle(h) {}
    Internet(const Internet&) = delete;
    Internet& operator=(const Internet&) = delete;
    ~Internet() {
        if (handle) WinHttpCloseHandle(handle);
    }
};

struct Url {
    bool https = false;
    std::wstring host;
    INTERNET_PORT port = 0;
    std::wstring path; // with the query
};

std::optional<Url> crack(const std::wstring& text) {
    URL_COMPONENTS parts{};
    parts.dwStructSize = sizeof parts;
    // Nonzero lengths with null pointers make WinHttpCrackUrl return pointers into `text` instead
    // of copying, so each part is assigned by pointer and length below.
    parts.dwSchemeLength = parts.dwHostNameLength = parts.dwUrlPathLength = parts.dwExtraInfoLength =
        static_cast<DWORD>(-1);
    if (!WinHttpCrackUrl(text.c_str(), static_cast<DWORD>(text.size()), 0, &parts)) return std::nullopt;
    // Any scheme but http and https is refused here, whatever WinHTTP could parse.
    if (parts.nScheme != INTERNET_SCHEME_HTTP && parts.nScheme != INTERNET_SCHEME_HTTPS) return std::nullopt;
    Url url;
    url.https = parts.nScheme == INTERNET_SCHEME_HTTPS;
    url.host.assign(parts.lpszHostName, parts.dwHostNameLength);
    url.port = parts.nPort;
    url.path.assign(parts.lpszUrlPath, parts.dwUrlPathLength);
    // The extra info (query and fragment) is appended so the request asks for the full address.
    url.path.append(parts.lpszExtraInfo, parts.dwExtraInfoLength);
    if (url.path.empty()) url.path = L"/";
    if (url.host.empty()) return std::nullopt;
    return url;
}

// A Location header against the address it came from (absolute, or a path on the same server).
std::optional<Url> follow(const Url& from, const std::wstring& location) {
    // A scheme-relative "//host/path" keeps the scheme of the address it came from.
    if (location.rfind(L"//", 0) == 0) return crack((from.https ? L"https:" : L"http:") + location);
    // An absolute path keeps scheme, host and port and replaces the whole path, query included.
    if (!location.empty() && location[0] == L'/') {
        Url next = from;
        next.path = location;
        return next;
    }
    // A full address replaces everything; anything crack() rejects falls through to the relative
    // case.
    if (auto absolute = crack(location)) return absolute;
    // Relative to the current folder.
    Url next = from;
    const std::size_t query = next.path.find(L'?');
    // The last slash before the query, so a slash inside the query is ignored. Example: path
    // "/a/b.txt?x=1" and location "c.txt" give query 8, slash 2 and the new path "/a/c.txt".
    const std::size_t slash = next.path.rfind(L'/', query);
    next.path = next.path.substr(0, slash == std::wstring::npos ? 0 : slash + 1) + location;
    return next;
}

// Gives French text for the common WinHTTP failures, otherwise the system message from
// winhttp.dll's message table, trimmed of trailing line breaks and spaces, or "erreur WinHTTP
// <number>" when no message is found.
std::string winhttp_text(DWORD error) {
    switch (error) {
    case ERROR_WINHTTP_TIMEOUT: return "délai dépassé";
    case ERROR_WINHTTP_NAME_NOT_RESOLVED: return "nom de serveur introuvable";
    case ERROR_WINHTTP_CANNOT_CONNECT: return "connexion au serveur impossible";
    case ERROR_WINHTTP_CONNECTION_ERROR: return "connexion interrompue";
    case ERROR_WINHTTP_SECURE_FAILURE:
    case ERROR_WINHTTP_SECURE_INVALID_CA:
    case ERROR_WINHTTP_SECURE_CERT_CN_INVALID:
    case ERROR_WINHTTP_SECURE_CERT_DATE_INVALID:
    case ERROR_WINHTTP_SECURE_INVALID_CERT:
    case ERROR_WINHTTP_SECURE_CERT_REVOKED: return "certificat du serveur refusé";
    case ERROR_WINHTTP_UNRECOGNIZED_SCHEME:
    case ERROR_WINHTTP_INVALID_URL: return "adresse invalide";
    case ERROR_WINHTTP_REDIRECT_FAILED: return "redirection refusée";
    default: break;
    }
    wchar_t* buffer = nullptr;
    const DWORD length = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_HMODULE |
                                            FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                                        GetModuleHandleW(L"winhttp.dll"), error, 0,
                                        reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    std::wstring text = length ? std::wstring(buffer, length) : std::wstring();
    if (buffer) LocalFree(buffer);
    while (!text.empty() && (text.back() == L'\n' || text.back() == L'\r' || text.back() == L' ')) text.pop_back();
    return text.empty() ? "erreur WinHTTP " + std::to_string(error) : to_utf8(text);
}

std::optional<std::wstring> header(HINTERNET request, DWORD which) {
    DWORD size = 0;
    // The first call only measures: with no buffer it fails with ERROR_INSUFFICIENT_BUFFER and
    // sets `size` in bytes; any other result is read as the header being absent.
    WinHttpQueryHeaders(request, which, WINHTTP_HEADER_NAME_BY_INDEX, nullptr, &size, WINHTTP_NO_HEADER_INDEX);
    if (GetLastError() != ERROR_INSUFFICIENT_BUFFER || size == 0) return std::nullopt;
    // One extra character leaves room for the terminator WinHTTP writes.
    std::wstring value(size / sizeof(wchar_t) + 1, L'\0');
    if (!WinHttpQueryHeaders(request, which, WINHTTP_HEADER_NAME_BY_INDEX, value.data(), &size,
                             WINHTTP_NO_HEADER_INDEX))
        return std::nullopt;
    // After success `size` holds the bytes written without the terminator, so this drops the spare
    // slot.
    value.resize(size / sizeof(wchar_t));
    return value;
}

// Watches a running transfer from beside it: progress ten times a second, and the
// request closed (which ends a blocked WinHTTP call) on a stop or a stall.
class Watcher {
  public:
    // Its thread starts at construction and runs until destruction; `options` and `watch` are held
    // by reference, so they must outlive the watcher.
    Watcher(const HttpGetOptions& options, const HttpWatch& watch)
        : options_(options), watch_(watch), thread_([this](std::stop_token stop) { run(stop); }) {}
    Watcher(const Watcher&) = delete;
    Watcher& operator=(const Watcher&) = delete;
    ~Watcher() {
        // Stop first, then notify, so a waiting run() sees the stop in its predicate; the jthread
        // member then joins.
        thread_.request_stop();
        wake_.notify_all();
    }

    // The request now running; closing it is the watcher's once it gives up.
    void attach(HINTERNET request) {
        std::lock_guard lock(mutex_);
        request_ = request;
        samples_.clear();
        // The first sample is the current byte count, so each request's stall window starts fresh
        // at attach time.
        samples_.push_back({std::chrono::steady_clock::now(), received_});
    }
    // The transfer is done with the request: returns false when the watcher closed it.
    bool detach() {
        std::lock_guard lock(mutex_);
        request_ = nullptr;
        // Once the watcher has given up it has closed the handle, and the caller must not close it
        // again.
        return !gave_up_;
    }
    void add(std::uint64_t bytes) {
        std::lock_guard lock(mutex_);
        received_ += bytes;
    }
    bool gave_up() const {
        std::lock_guard lock(mutex_);
        return gave_up_;
    }
    bool stalled() const {
        std::lock_guard lock(mutex_);
        return stalled_;
    }

  private:
    struct Sample {
        std::chrono::steady_clock::time_point at;
        std::uint64_t bytes;
    };

    void run(std::stop_token stop) {
        std::unique_lock lock(mutex_);
        while (!stop.stop_requested()) {
            // Sleeps one tick, or less when the destructor notifies.
            wake_.wait_for(lock, kTick, [&] { return stop.stop_requested(); });
            if (stop.stop_requested()) break;
            const auto now = std::chrono::steady_clock::now();
            if (request_ && !gave_up_) {
                samples_.push_back({now, received_});
                // The bytes received over the last stall_time, once a whole window has passed.
                while (samples_.size() > 1 && now - samples_[1].at >= options_.stall_time) samples_.pop_front();
                const bool window_full = now - samples_.front().at >= options_.stall_time;
                // The bytes a window must bring in. Example: stall_rate 100 and a stall_time count
                // of 30 give a floor of 3000 bytes.
                const auto rate_floor = static_cast<std::uint64_t>(options_.stall_rate) *
                                        static_cast<std::uint64_t>(options_.stall_time.count());
                const bool stopped = watch_.stop && watch_.stop->load();
                // No stall is reported until a whole window of samples exists, so a slow first
                // response is not a stall by itself.
                stalled_ = window_full && received_ - samples_.front().bytes < rate_floor;
                if (stopped || stalled_) {
                    gave_up_ = true;
                    // Closing the handle makes the transfer thread's blocked WinHTTP call fail;
                    // `gave_up_` keeps this from happening twice.
                    WinHttpCloseHandle(request_);
                }
            }
            if (watch_.progress) {
                // The lock is released around the callback so that progress code never runs under
                // the mutex add() and attach() need; it runs every tick, even with no request
                // attached.
                lock.unlock();
                watch_.progress();
                lock.lock();
            }
        }
    }

    const HttpGetOptions& options_;
    const HttpWatch& watch_;
    mutable std::mutex mutex_;
    std::condition_variable_any wake_;
    HINTERNET request_ = nullptr;
    std::uint64_t received_ = 0;
    std::deque<Sample> samples_;
    bool gave_up_ = false;
    bool stalled_ = false;
    // Members are destroyed in reverse order, so the thread is joined before the mutex, samples
    // and handle it reads are destroyed.
    std::jthread thread_; // last: it starts once the rest is ready
};

} // namespace

HttpGetResult http_get(const HttpGetOptions& options, const HttpWatch& watch) {
    using Outcome = HttpGetResult::Outcome;
    const std::wstring agent = to_wide(options.user_agent.empty() ? "Kestrane" : options.user_agent);
    Internet session(WinHttpOpen(agent.c_str(), WINHTTP_ACCESS_TYPE_DEFAULT_PROXY, WINHTTP_NO_PROXY_NAME,
                                 WINHTTP_NO_PROXY_BYPASS, 0));
    // Each return gives the outcome, body, HTTP status and error text, in that order.
    if (!session.handle) return {Outcome::NoClient, {}, 0, winhttp_text(GetLastError())};
    const int connect_ms = static_cast<int>(options.connect_timeout.count());
    // Reads wait up to the stall window; the watcher gives up sooner on a slow trickle.
    const int receive_ms = static_cast<int>(std::chrono::milliseconds(options.stall_time).count()) + 5000;
    // Name resolution and connection get the connect timeout; sending and receiving get the
    // stall-based one.
    WinHttpSetTimeouts(session.handle, connect_ms, connect_ms, receive_ms, receive_ms);

    std::optional<Url> url = crack(to_wide(options.url));
    if (!url) return {Outcome::Unreachable, {}, 0, "adresse invalide"};
    // The scheme of the first address: a transfer that started on HTTPS never follows a redirect
    // to HTTP.
    const bool started_https = url->https;
    // One watcher serves every hop of the redirect chain; each request is attached in turn.
    Watcher watcher(options, watch);

    // `redirects` counts hops already followed: with kMaxRedirects 5, a sixth 3xx reply, seen when
    // redirects is 5, is refused.
    for (int redirects = 0;; ++redirects) {
        // The connection is closed at the end of each pass, after finish() has closed the request.
        Internet connection(WinHttpConnect(session.handle, url->host.c_str(), url->port, 0));
        if (!connection.handle) return {Outcome::Unreachable, {}, 0, winhttp_text(GetLastError())};
        HINTERNET request = WinHttpOpenRequest(connection.handle, L"GET", url->path.c_str(), nullptr,
                                               WINHTTP_NO_REFERER, WINHTTP_DEFAULT_ACCEPT_TYPES,
                                               url->https ? WINHTTP_FLAG_SECURE : 0);
        if (!request) return {Outcome::Unreachable, {}, 0, winhttp_text(GetLastError())};
        // Redirects are followed here, so that their number and scheme are checked.
        DWORD policy = WINHTTP_OPTION_REDIRECT_POLICY_NEVER;
        WinHttpSetOption(request, WINHTTP_OPTION_REDIRECT_POLICY, &policy, sizeof policy);
        watcher.attach(request);
        // Once attached the watcher may close the request: only detach() says whether it is still ours.
        auto finish = [&](HttpGetResult result) {
            // Every exit after attach() goes through here. If the watcher closed the handle, a
            // body result becomes BodyFailed, since a closed transfer can look like a finished
            // one.
            if (watcher.detach()) WinHttpCloseHandle(request);
            else if (result.outcome == Outcome::Body) result = {Outcome::BodyFailed, {}, result.status, {}};
            return result;
        };
        const bool sent = WinHttpSendRequest(request, WINHTTP_NO_ADDITIONAL_HEADERS, 0, WINHTTP_NO_REQUEST_DATA, 0,
                                             0, 0) &&
                          WinHttpReceiveResponse(request, nullptr);
        if (!sent) {
            const DWORD error = GetLastError();
            // A failure caused by the watcher closing the request is reported as an interrupted
            // transfer, not as WinHTTP's own error.
            if (watcher.gave_up()) return finish({Outcome::Unreachable, {}, 0, "transfert interrompu"});
            return finish({Outcome::Unreachable, {}, 0, winhttp_text(error)});
        }
        DWORD status = 0, size = sizeof status;
        // If the status cannot be read it stays 0, which is neither a redirect nor an error below.
        WinHttpQueryHeaders(request, WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER,
                            WINHTTP_HEADER_NAME_BY_INDEX, &status, &size, WINHTTP_NO_HEADER_INDEX);
        // 304 is not a redirect and carries no Location, so it goes on to the body path.
        if (status >= 300 && status < 400 && status != 304) {
            const auto location = header(request, WINHTTP_QUERY_LOCATION);
            // A 3xx reply without a Location is reported as an HTTP error with its status.
            if (!location) return finish({Outcome::HttpError, {}, static_cast<long>(status), {}});
            std::optional<Url> next = follow(*url, *location);
            if (redirects == kMaxRedirects) return finish({Outcome::Unreachable, {}, 0, "trop de redirections"});
            if (!next || (started_https && !next->https))
                return finish({Outcome::Unreachable, {}, 0, "redirection refusée"});
            // finish() with an empty result only closes this request before the next hop.
            finish({});
            url = std::move(next);
            continue;
        }
        if (status >= 400) return finish({Outcome::HttpError, {}, static_cast<long>(status), {}});

        std::optional<std::uint64_t> announced;
        // A Content-Length that is not a number is ignored, and the body is read to its end
        // unchecked.
        if (const auto length = header(request, WINHTTP_QUERY_CONTENT_LENGTH)) {
            try {
                announced = std::stoull(*length);
            } catch (const std::exception&) {
            }
        }
        if (announced) {
            if (watch.announced) watch.announced->store(*announced);
            // An announced size over the cap fails before any byte is read.
            if (*announced > options.max_body) return finish({Outcome::BodyFailed, {}, static_cast<long>(status), {}});
        }
        HttpGetResult result{Outcome::Body, {}, static_cast<long>(status), {}};
        // Each read takes at most 64 KiB.
        char buffer[65536];
        for (;;) {
            DWORD got = 0;
            if (!WinHttpReadData(request, buffer, sizeof buffer, &got))
                return finish({Outcome::BodyFailed, {}, static_cast<long>(status), {}});
            if (got == 0) break;
            // The check comes before the append, so the body never grows beyond max_body.
            if (result.body.size() + got > options.max_body)
                return finish({Outcome::BodyFailed, {}, static_cast<long>(status), {}});
            result.body.append(buffer, got);
            // Only body bytes feed the stall check; header and redirect traffic do not.
            watcher.add(got);
            if (watch.received) watch.received->store(result.body.size());
        }
        // A connection closed before the announced length is a cut-off body.
        if (announced && result.body.size() != *announced)
            return finish({Outcome::BodyFailed, {}, static_cast<long>(status), {}});
        // A complete body: finish() closes the request and, if the watcher gave up meanwhile,
        // still returns BodyFailed.
        return finish(std::move(result));
    }
}

} // namespace kestrane
