// The download through WinHTTP in its asynchronous mode, with the rules of the Linux
// path: the system's certificate checks, at most 5 redirects and never from HTTPS to
// HTTP, a connect timeout, a stall limit, a size cap, progress.
#include "system/http_get.h"
#include "wide_text.h"

#include <windows.h>
#include <winhttp.h>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>

namespace kestrane {
namespace {

// The request made with `redirects` equal to this count may not redirect again, so at most five
// redirects are followed.
constexpr int kMaxRedirects = 5;
// Both the slice Request::run waits before it consults the pace and the interval at which
// Pace::check reports progress.
constexpr auto kTick = std::chrono::milliseconds(100);

// Owns one WinHTTP handle and closes it at scope exit; in http_get the request is destroyed before
// its connection, and the connection before the session.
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
    parts.dwSchemeLength = parts.dwHostNameLength = parts.dwUrlPathLength = parts.dwExtraInfoLength =
        static_cast<DWORD>(-1);
    if (!WinHttpCrackUrl(text.c_str(), static_cast<DWORD>(text.size()), 0, &parts)) return std::nullopt;
    if (parts.nScheme != INTERNET_SCHEME_HTTP && parts.nScheme != INTERNET_SCHEME_HTTPS) return std::nullopt;
    Url url;
    url.https = parts.nScheme == INTERNET_SCHEME_HTTPS;
    url.host.assign(parts.lpszHostName, parts.dwHostNameLength);
    url.port = parts.nPort;
    url.path.assign(parts.lpszUrlPath, parts.dwUrlPathLength);
    url.path.append(parts.lpszExtraInfo, parts.dwExtraInfoLength);
    if (url.path.empty()) url.path = L"/";
    if (url.host.empty()) return std::nullopt;
    return url;
}

// A Location header against the address it came from (absolute, or a path on the same server).
std::optional<Url> follow(const Url& from, const std::wstring& location) {
    // A scheme-relative "//other/p" keeps the current scheme.
    if (location.rfind(L"//", 0) == 0) return crack((from.https ? L"https:" : L"http:") + location);
    // An absolute path stays on the same scheme, host and port and replaces both path and query.
    if (!location.empty() && location[0] == L'/') {
        Url next = from;
        next.path = location;
        return next;
    }
    if (auto absolute = crack(location)) return absolute;
    // Relative to the current folder.
    Url next = from;
    // The cut falls after the last slash before any query: from "/a/b?x=/y" with "c", query is 4,
    // slash is 2, and the path becomes "/a/c".
    const std::size_t query = next.path.find(L'?');
    const std::size_t slash = next.path.rfind(L'/', query);
    next.path = next.path.substr(0, slash == std::wstring::npos ? 0 : slash + 1) + location;
    return next;
}

// Common failures get a short French text; any other code is looked up in winhttp.dll's message
// table, then the system's, trailing line ends and spaces removed, and falls back to its number.
std::string winhttp_text(DWORD error) {
    switch (error) {
    case ERROR_WINHTTP_TIMEOUT:
        return "délai dépassé";
    case ERROR_WINHTTP_NAME_NOT_RESOLVED:
        return "nom de serveur introuvable";
    case ERROR_WINHTTP_CANNOT_CONNECT:
        return "connexion au serveur impossible";
    case ERROR_WINHTTP_CONNECTION_ERROR:
        return "connexion interrompue";
    case ERROR_WINHTTP_SECURE_FAILURE:
    case ERROR_WINHTTP_SECURE_INVALID_CA:
    case ERROR_WINHTTP_SECURE_CERT_CN_INVALID:
    case ERROR_WINHTTP_SECURE_CERT_DATE_INVALID:
    case ERROR_WINHTTP_SECURE_INVALID_CERT:
    case ERROR_WINHTTP_SECURE_CERT_REVOKED:
        return "certificat du serveur refusé";
    case ERROR_WINHTTP_UNRECOGNIZED_SCHEME:
    case ERROR_WINHTTP_INVALID_URL:
        return "adresse invalide";
    case ERROR_WINHTTP_REDIRECT_FAILED:
        return "redirection refusée";
    default:
        break;
    }
    wchar_t* buffer = nullptr;
    const DWORD length = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_HMODULE |
                                            FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                                        GetModuleHandleW(L"winhttp.dll"), error, 0,
                                        reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    std::wstring text = length ? std::wstring(buffer, length) : std::wstring();
    if (buffer) LocalFree(buffer);
    while (!text.empty() && (text.back() == L'\n' || text.back() == L'\r' || text.back() == L' '))
        text.pop_back();
    return text.empty() ? "erreur WinHTTP " + std::to_string(error) : to_utf8(text);
}

// The first call, with no buffer, only learns the size in bytes; a missing header fails with
// another error and gives nullopt. One extra character leaves room for the terminator, which the
// second call's size excludes.
std::optional<std::wstring> header(HINTERNET request, DWORD which) {
    DWORD size = 0;
    WinHttpQueryHeaders(request, which, WINHTTP_HEADER_NAME_BY_INDEX, nullptr, &size,
                        WINHTTP_NO_HEADER_INDEX);
    if (GetLastError() != ERROR_INSUFFICIENT_BUFFER || size == 0) return std::nullopt;
    std::wstring value(size / sizeof(wchar_t) + 1, L'\0');
    if (!WinHttpQueryHeaders(request, which, WINHTTP_HEADER_NAME_BY_INDEX, value.data(), &size,
                             WINHTTP_NO_HEADER_INDEX))
        return std::nullopt;
    value.resize(size / sizeof(wchar_t));
    return value;
}

// What one request shares with WinHTTP's status callback. In the asynchronous mode
// the caller waits for each completion a tenth of a second at a time, and closing the
// request cancels whatever is pending, so a stop or a stall ends the call at once.
// A completion may still come after that: the record (the read buffer with it) lives
// until the callback has seen the request's handle close.
struct Pending {
    // Guards complete, error and bytes, which the status callback writes on WinHTTP's thread and
    // Request::run reads.
    std::mutex mutex;
    std::condition_variable done;
    bool complete = false;
    DWORD error = 0; // the completed call's error, 0 when it succeeded
    DWORD bytes = 0; // what a completed read brought
    // One share for the Request and one for the callback; whichever releases last deletes the
    // record.
    std::atomic<int> owners{1};
    char buffer[65536];

    void finish(DWORD call_error, DWORD call_bytes) {
        {
            std::lock_guard lock(mutex);
            complete = true;
            error = call_error;
            bytes = call_bytes;
        }
        done.notify_all();
    }
    void release() {
        if (owners.fetch_sub(1) == 1) delete this;
    }
};

// The context is the request's Pending; a notification without one is ignored.
void CALLBACK on_status(HINTERNET, DWORD_PTR context, DWORD status, LPVOID info, DWORD length) {
    auto* pending = reinterpret_cast<Pending*>(context);
    if (!pending) return;
    switch (status) {
    case WINHTTP_CALLBACK_STATUS_SENDREQUEST_COMPLETE:
    case WINHTTP_CALLBACK_STATUS_HEADERS_AVAILABLE:
        // These end a send and a receive; a read's completion length is the bytes read, zero at
        // the end of the body.
        pending->finish(0, 0);
        break;
    case WINHTTP_CALLBACK_STATUS_READ_COMPLETE:
        pending->finish(0, length);
        break;
    case WINHTTP_CALLBACK_STATUS_REQUEST_ERROR: {
        const DWORD error = static_cast<const WINHTTP_ASYNC_RESULT*>(info)->dwError;
        // An error of 0 is turned into ERROR_WINHTTP_INTERNAL_ERROR, so that a failed call is
        // never read as success.
        pending->finish(error ? error : ERROR_WINHTTP_INTERNAL_ERROR, 0);
        break;
    }
    case WINHTTP_CALLBACK_STATUS_HANDLE_CLOSING:
        // The callback's last notification for the handle: its share of the record goes.
        pending->release();
        break;
    default:
        break;
    }
}

// WINHTTP_CALLBACK_FLAG_HANDLES brings HANDLE_CLOSING, without which the callback's share would
// never be released.
constexpr DWORD kNotifications =
    WINHTTP_CALLBACK_FLAG_SENDREQUEST_COMPLETE | WINHTTP_CALLBACK_FLAG_HEADERS_AVAILABLE |
    WINHTTP_CALLBACK_FLAG_READ_COMPLETE | WINHTTP_CALLBACK_FLAG_REQUEST_ERROR | WINHTTP_CALLBACK_FLAG_HANDLES;

// Progress ten times a second, and the verdict on a stop or a stall.
class Pace {
  public:
    Pace(const HttpGetOptions& options, const HttpWatch& watch) : options_(options), watch_(watch) {}

    enum class Verdict { GoOn, Stopped, Stalled };

    // A new request: its own stall window.
    void restart(std::uint64_t received) {
        // Each request of a redirect chain is judged from a fresh window starting at zero bytes.
        samples_.clear();
        samples_.push_back({std::chrono::steady_clock::now(), received});
    }
    Verdict check(std::uint64_t received) {
        // A stop is seen at every call; progress and the stall test run at most once per tick.
        if (watch_.stop && watch_.stop->load()) return Verdict::Stopped;
        const auto now = std::chrono::steady_clock::now();
        if (now - last_ < kTick) return Verdict::GoOn;
        last_ = now;
        if (watch_.progress) watch_.progress();
        samples_.push_back({now, received});
        // The bytes received over the last stall_time, once a whole window has passed.
        while (samples_.size() > 1 && now - samples_[1].at >= options_.stall_time) samples_.pop_front();
        const bool window_full = now - samples_.front().at >= options_.stall_time;
        // The bytes a window must bring, as stall_rate times stall_time's count: with 100 and 30,
        // fewer than 3000 bytes since the front sample is a stall.
        const auto rate_floor = static_cast<std::uint64_t>(options_.stall_rate) *
                                static_cast<std::uint64_t>(options_.stall_time.count());
        return window_full && received - samples_.front().bytes < rate_floor ? Verdict::Stalled
                                                                             : Verdict::GoOn;
    }

  private:
    struct Sample {
        std::chrono::steady_clock::time_point at;
        std::uint64_t bytes;
    };
    const HttpGetOptions& options_;
    const HttpWatch& watch_;
    std::deque<Sample> samples_;
    std::chrono::steady_clock::time_point last_{};
};

// One asynchronous request and its shared record.
class Request {
  public:
    // On failure handle() is null and open_error() gives the reason.
    Request(HINTERNET connection, const Url& url, Pace& pace) : pace_(pace), pending_(new Pending) {
        handle_ = WinHttpOpenRequest(connection, L"GET", url.path.c_str(), nullptr, WINHTTP_NO_REFERER,
                                     WINHTTP_DEFAULT_ACCEPT_TYPES, url.https ? WINHTTP_FLAG_SECURE : 0);
        if (!handle_) {
            error_ = GetLastError();
            return;
        }
        DWORD_PTR context = reinterpret_cast<DWORD_PTR>(pending_);
        if (!WinHttpSetOption(handle_, WINHTTP_OPTION_CONTEXT_VALUE, &context, sizeof context) ||
            WinHttpSetStatusCallback(handle_, on_status, kNotifications, 0) ==
                WINHTTP_INVALID_STATUS_CALLBACK) {
            error_ = GetLastError();
            close();
            return;
        }
        // Counted only once the callback is registered, since only then will HANDLE_CLOSING come
        // to release it.
        ++pending_->owners; // the callback's, until the handle closes
        // Redirects are followed here, so that their number and scheme are checked.
        DWORD policy = WINHTTP_OPTION_REDIRECT_POLICY_NEVER;
        // With automatic redirects off, WinHTTP returns each 3xx response to the loop in http_get.
        WinHttpSetOption(handle_, WINHTTP_OPTION_REDIRECT_POLICY, &policy, sizeof policy);
    }
    Request(const Request&) = delete;
    Request& operator=(const Request&) = delete;
    ~Request() {
        close();
        pending_->release();
    }

    HINTERNET handle() const { return handle_; }
    // A failure that left no error code still reports one.
    DWORD open_error() const { return error_ ? error_ : ERROR_WINHTTP_INTERNAL_ERROR; }
    const char* buffer() const { return pending_->buffer; }

    struct Step {
        DWORD error = 0;
        DWORD bytes = 0;
        Pace::Verdict verdict = Pace::Verdict::GoOn; // not GoOn: the request was closed
    };
    Step send() {
        return run(
            [&] {
                return WinHttpSendRequest(handle_, WINHTTP_NO_ADDITIONAL_HEADERS, 0, WINHTTP_NO_REQUEST_DATA,
                                          0, 0, reinterpret_cast<DWORD_PTR>(pending_));
            },
            0);
    }
    Step receive() {
        return run([&] { return WinHttpReceiveResponse(handle_, nullptr); }, 0);
    }
    Step read(std::uint64_t received) {
        return run(
            [&] { return WinHttpReadData(handle_, pending_->buffer, sizeof pending_->buffer, nullptr); },
            received);
    }

  private:
    // Runs one asynchronous call and waits for its completion; `received` is the body size so far,
    // so the pace can judge a stall during a read, and zero for send and receive.
    template <class Call> Step run(Call call, std::uint64_t received) {
        {
            std::lock_guard lock(pending_->mutex);
            // Cleared before the call, so a completion left over from the previous call is not
            // taken for this one's.
            pending_->complete = false;
        }
        // A call refused at once has no completion to come.
        if (!call()) {
            const DWORD error = GetLastError();
            return {error ? error : ERROR_WINHTTP_INTERNAL_ERROR, 0};
        }
        std::unique_lock lock(pending_->mutex);
        for (;;) {
            // Waits a tick at a time; on a timeout the lock is let go while the pace is consulted,
            // so that the callback can finish meanwhile.
            if (pending_->done.wait_for(lock, kTick, [&] { return pending_->complete; }))
                return {pending_->error, pending_->bytes};
            lock.unlock();
            const Pace::Verdict verdict = pace_.check(received);
            if (verdict != Pace::Verdict::GoOn) {
                // Closing cancels the pending call; a late completion still finds the record,
                // which lives until HANDLE_CLOSING.
                close();
                return {0, 0, verdict};
            }
            lock.lock();
        }
    }
    void close() {
        // Safe to call twice: the handle is nulled once closed.
        if (handle_) WinHttpCloseHandle(handle_);
        handle_ = nullptr;
    }

    Pace& pace_;
    Pending* pending_;
    HINTERNET handle_ = nullptr;
    DWORD error_ = 0;
};

} // namespace

HttpGetResult http_get(const HttpGetOptions& options, const HttpWatch& watch) {
    using Outcome = HttpGetResult::Outcome;
    // An empty user agent is sent as "Kestrane".
    const std::wstring agent = to_wide(options.user_agent.empty() ? "Kestrane" : options.user_agent);
    Internet session(WinHttpOpen(agent.c_str(), WINHTTP_ACCESS_TYPE_DEFAULT_PROXY, WINHTTP_NO_PROXY_NAME,
                                 WINHTTP_NO_PROXY_BYPASS, WINHTTP_FLAG_ASYNC));
    if (!session.handle) return {Outcome::NoClient, {}, 0, winhttp_text(GetLastError())};
    const int connect_ms = static_cast<int>(options.connect_timeout.count());
    // Reads wait up to the stall window; the pace gives up sooner on a slow trickle.
    const int receive_ms = static_cast<int>(std::chrono::milliseconds(options.stall_time).count()) + 5000;
    // The arguments are the resolve, connect, send and receive timeouts; a stall_time of 30 s
    // gives 35000 ms for send and receive.
    WinHttpSetTimeouts(session.handle, connect_ms, connect_ms, receive_ms, receive_ms);

    std::optional<Url> url = crack(to_wide(options.url));
    if (!url) return {Outcome::Unreachable, {}, 0, "adresse invalide"};
    const bool started_https = url->https;
    Pace pace(options, watch);
    auto given_up = [](Pace::Verdict verdict) {
        return verdict == Pace::Verdict::Stalled ? "transfert trop lent" : "transfert interrompu";
    };

    // Each address, first or redirected, gets its own connection and request, since the host may
    // change.
    for (int redirects = 0;; ++redirects) {
        Internet connection(WinHttpConnect(session.handle, url->host.c_str(), url->port, 0));
        if (!connection.handle) return {Outcome::Unreachable, {}, 0, winhttp_text(GetLastError())};
        Request request(connection.handle, *url, pace);
        if (!request.handle()) return {Outcome::Unreachable, {}, 0, winhttp_text(request.open_error())};
        pace.restart(0);
        Request::Step step = request.send();
        // The response is awaited only after a send that completed without error, stop or stall.
        if (step.verdict == Pace::Verdict::GoOn && !step.error) step = request.receive();
        if (step.verdict != Pace::Verdict::GoOn) return {Outcome::Unreachable, {}, 0, given_up(step.verdict)};
        if (step.error) return {Outcome::Unreachable, {}, 0, winhttp_text(step.error)};

        DWORD status = 0, size = sizeof status;
        WinHttpQueryHeaders(request.handle(), WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER,
                            WINHTTP_HEADER_NAME_BY_INDEX, &status, &size, WINHTTP_NO_HEADER_INDEX);
        // 304 is not a redirect: it carries no Location to follow.
        if (status >= 300 && status < 400 && status != 304) {
            const auto location = header(request.handle(), WINHTTP_QUERY_LOCATION);
            // A redirect without Location is reported as an HTTP error with its status.
            if (!location) return {Outcome::HttpError, {}, static_cast<long>(status), {}};
            std::optional<Url> next = follow(*url, *location);
            if (redirects == kMaxRedirects) return {Outcome::Unreachable, {}, 0, "trop de redirections"};
            // When the first address was HTTPS, every step must stay HTTPS; an address follow
            // cannot build is refused too.
            if (!next || (started_https && !next->https))
                return {Outcome::Unreachable, {}, 0, "redirection refusée"};
            url = std::move(next);
            continue;
        }
        if (status >= 400) return {Outcome::HttpError, {}, static_cast<long>(status), {}};

        std::optional<std::uint64_t> announced;
        if (const auto length = header(request.handle(), WINHTTP_QUERY_CONTENT_LENGTH)) {
            try {
                // A Content-Length stoull cannot parse is ignored, and the body is then read
                // without a length to check.
                announced = std::stoull(*length);
            } catch (const std::exception&) {
            }
        }
        if (announced) {
            // Published before the cap test, so a watcher sees the announced size even of a
            // refused body.
            if (watch.announced) watch.announced->store(*announced);
            if (*announced > options.max_body)
                return {Outcome::BodyFailed, {}, static_cast<long>(status), {}};
        }
        HttpGetResult result{Outcome::Body, {}, static_cast<long>(status), {}};
        for (;;) {
            // The body size so far lets the pace measure a stall against what was actually
            // received.
            step = request.read(result.body.size());
            if (step.verdict != Pace::Verdict::GoOn || step.error)
                return {Outcome::BodyFailed, {}, static_cast<long>(status), {}};
            // A read completing with zero bytes marks the end of the body.
            if (step.bytes == 0) break;
            // Tested before appending, so the body never grows past max_body.
            if (result.body.size() + step.bytes > options.max_body)
                return {Outcome::BodyFailed, {}, static_cast<long>(status), {}};
            result.body.append(request.buffer(), step.bytes);
            if (watch.received) watch.received->store(result.body.size());
            // Reads that complete within a tick never reach run's waiting loop, so progress, stop
            // and stall are checked here after every chunk as well.
            if (pace.check(result.body.size()) != Pace::Verdict::GoOn)
                return {Outcome::BodyFailed, {}, static_cast<long>(status), {}};
        }
        // A connection closed before the announced length is a cut-off body.
        if (announced && result.body.size() != *announced)
            return {Outcome::BodyFailed, {}, static_cast<long>(status), {}};
        return result;
    }
}

} // namespace kestrane
