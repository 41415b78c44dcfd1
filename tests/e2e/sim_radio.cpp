/*
 * Drives the simulator child process through its stdin, stdout and log file. The constructor
 * starts it with a log path and takes its first stdout line as the pseudo-terminal path; if the
 * start or that line fails, pty_ stays empty and started() reports false. state() sends "state"
 * and parses the first reply line beginning with "state " into key-value pairs. The frame helpers
 * reread the log from the start on each call and keep only lines whose frame is complete. The
 * waits poll that log every 20 ms.
 */
#include "sim_radio.h"

#include <csignal>
#include <fstream>
#include <sstream>
#include <thread>

namespace kestrane::testing {

namespace {

using std::chrono::milliseconds;
using SteadyClock = std::chrono::steady_clock;

} // namespace

SimRadio::SimRadio(const std::string& folder, const std::vector<std::string>& options)
    : log_path_(folder + "/sim.log") {
    // A write to a simulator that has already quit must fail, not end the test program.
    std::signal(SIGPIPE, SIG_IGN);

    // The log option goes first and the caller's extra options follow it in their given order.
    std::vector<std::string> args = {"--log", log_path_};
    args.insert(args.end(), options.begin(), options.end());
    // A non-empty result from start counts as a failure: no line is read and pty_ stays empty.
    if (!child_.start(args).empty()) return;
    // The first stdout line is the device path; if none arrives within 10 s, pty_ stays empty as
    // well.
    if (auto first = read_line(milliseconds(10000))) pty_ = *first;
}

SimRadio::~SimRadio() {
    // Asks the simulator to quit before stop waits up to 5 s; with SIGPIPE ignored, this write
    // cannot end the test program if the child has already gone.
    command("quit");
    child_.stop(milliseconds(5000));
}

void SimRadio::command(const std::string& line) {
    child_.write_line(line);
}

// Its next stdout line, without a carriage return at the end.
std::optional<std::string> SimRadio::read_line(milliseconds limit) {
    auto line = child_.read_line(limit);
    // Drops one trailing CR so lines ended with CRLF split the same as those ended with LF.
    if (line && !line->empty() && line->back() == '\r') line->pop_back();
    return line;
}

std::map<std::string, std::string> SimRadio::state() {
    std::map<std::string, std::string> values;
    command("state");
    const auto deadline = SteadyClock::now() + milliseconds(10000);
    while (SteadyClock::now() < deadline) {
        // Each read gets only the time left to the shared 10 s deadline, so unrelated lines cannot
        // stretch the wait.
        auto line = read_line(std::chrono::duration_cast<milliseconds>(deadline - SteadyClock::now()));
        if (!line) break;
        // Other output from the child is skipped; the first matching line is parsed and ends the
        // loop.
        if (line->rfind("state ", 0) != 0) continue;
        std::istringstream words(line->substr(6));
        std::string word;
        while (words >> word) {
            const auto eq = word.find('=');
            // Words without '=' are ignored, and a repeated key keeps its last value.
            if (eq != std::string::npos) values[word.substr(0, eq)] = word.substr(eq + 1);
        }
        break;
    }
    // Empty if no state line arrived before the deadline or the child's output ended.
    return values;
}

std::vector<std::string> SimRadio::frames() const {
    std::vector<std::string> result;
    // The whole log is reread on every call, so the result covers everything written up to this
    // moment.
    std::ifstream log(log_path_);
    std::string line;
    while (std::getline(log, line)) {
        // "<ms since start> <hex bytes>"; a line still being written has no end yet.
        const auto space = line.find(' ');
        if (space == std::string::npos) continue;
        std::string hex = line.substr(space + 1);
        while (!hex.empty() && (hex.back() == ' ' || hex.back() == '\r')) hex.pop_back();
        // A line still being written has no closing FD yet and is skipped until a later call sees
        // it complete.
        if (hex.size() < 2 || hex.compare(hex.size() - 2, 2, "FD") != 0) continue;
        result.push_back(std::move(hex));
    }
    return result;
}

std::vector<std::string> SimRadio::wait_for_frames(std::size_t count, milliseconds limit) const {
    const auto deadline = SteadyClock::now() + limit;
    for (;;) {
        auto logged = frames();
        // The count is checked before the deadline, so a time-out still returns whatever was
        // logged by then.
        if (logged.size() >= count || SteadyClock::now() > deadline) return logged;
        std::this_thread::sleep_for(milliseconds(20));
    }
}

std::optional<std::size_t> SimRadio::wait_for_frame(const std::string& frame, milliseconds limit,
                                                    std::size_t from) const {
    const auto deadline = SteadyClock::now() + limit;
    for (;;) {
        const auto logged = frames();
        // Searching from `from` lets a caller look for a frame that comes after a known earlier
        // one, such as the unkey after the key frame's index.
        for (std::size_t i = from; i < logged.size(); ++i)
            if (logged[i] == frame) return i;
        if (SteadyClock::now() > deadline) return std::nullopt;
        std::this_thread::sleep_for(milliseconds(20));
    }
}

} // namespace kestrane::testing
