/*
 * Starts the simulator as a child process inside a fresh temporary directory and passes --log with
 * a frames.log path ahead of the caller's options. The first stdout line, waited for up to 20 s,
 * is taken as the device path, and ok() depends on it. command and state talk to the child over
 * stdin and stdout, log parses the log file, and the destructor sends quit, stops the child and
 * deletes the directory.
 */
#include "sim_process.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace kestrane::test {

SimProcess::SimProcess(std::vector<std::string> options) {
    std::string dir_template = (std::filesystem::temp_directory_path() / "kestrane-sim-XXXXXX").string();
    // mkdtemp replaces the XXXXXX in the buffer itself. On failure device_ stays empty, so ok() is
    // false.
    if (!::mkdtemp(dir_template.data())) {
        failure_ = "mkdtemp failed";
        return;
    }
    dir_ = dir_template;
    log_path_ = dir_ + "/frames.log";

    std::vector<std::string> args = {"--log", log_path_};
    args.insert(args.end(), options.begin(), options.end());
    failure_ = child_.start(args);
    // start returns an error message, and an empty one means the child is running.
    if (!failure_.empty()) return;
    const auto first = child_.read_line(std::chrono::seconds(20));
    if (!first || first->empty()) {
        failure_ = "the simulator printed no device";
        return;
    }
    device_ = *first;
}

SimProcess::~SimProcess() {
    child_.write_line("quit");
    child_.stop(std::chrono::seconds(2));
    if (!dir_.empty()) {
        std::error_code ec;
        // The error_code overload is used so that a failed cleanup does not throw from the
        // destructor.
        std::filesystem::remove_all(dir_, ec);
    }
}

void SimProcess::command(const std::string& line) {
    child_.write_line(line);
}

std::optional<std::string> SimProcess::state(const std::string& key) {
    command("state");
    // Reads at most ten lines and skips those not starting with "state ". The first state line
    // decides: it yields the text after "key=", or nothing if the key is absent.
    for (int i = 0; i < 10; ++i) {
        const auto line = child_.read_line(std::chrono::seconds(10));
        if (!line) return std::nullopt;
        if (line->rfind("state ", 0) != 0) continue;
        std::istringstream words(*line);
        std::string word;
        while (words >> word)
            if (word.rfind(key + "=", 0) == 0) return word.substr(key.size() + 1);
        return std::nullopt;
    }
    return std::nullopt;
}

std::vector<LoggedFrame> SimProcess::log() const {
    std::vector<LoggedFrame> frames;
    std::ifstream in(log_path_, std::ios::binary);
    std::stringstream all;
    all << in.rdbuf();
    std::string text = all.str();
    // A line still being written is left for the next look.
    text.erase(text.rfind('\n') == std::string::npos ? 0 : text.rfind('\n') + 1);
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream words(line);
        LoggedFrame f;
        // Lines without a leading number are skipped. After the number, ">" marks an answer and
        // every other word is parsed as a hex byte; stoul throws on a word that is not hex.
        if (!(words >> f.ms)) continue;
        std::string byte;
        while (words >> byte) {
            if (byte == ">")
                f.answer = true;
            else
                f.bytes.push_back(static_cast<std::uint8_t>(std::stoul(byte, nullptr, 16)));
        }
        frames.push_back(std::move(f));
    }
    return frames;
}

// Uppercase hex pairs separated by single spaces: {0xFE, 0x0A} gives "FE 0A", and an empty vector
// gives "".
std::string hex(const std::vector<std::uint8_t>& bytes) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (std::uint8_t b : bytes) {
        if (!out.empty()) out += ' ';
        out += kHex[b >> 4];
        out += kHex[b & 0x0F];
    }
    return out;
}

} // namespace kestrane::test
