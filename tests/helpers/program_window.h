// The real program in its own working folder on an X server of the test's own:
// screenshots, the pointer through XTEST, and the settings in its memories.db.
#pragma once

#include "helpers/sim_radio.h"
#include "helpers/x_server.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace kestrane::test_support::window {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

struct Rgb {
    int r, g, b;
    bool operator==(const Rgb&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, Rgb c) {
    return out << "(" << c.r << ", " << c.g << ", " << c.b << ")";
}

struct Image {
    int width = 0, height = 0;
    std::vector<unsigned char> rgb;
    Rgb at(int x, int y) const {
        const unsigned char* p = &rgb[(static_cast<std::size_t>(y) * width + x) * 3];
        return {p[0], p[1], p[2]};
    }
    int count(Rgb colour, int x0, int y0, int x1, int y1) const {
        int n = 0;
        for (int y = y0; y < y1 && y < height; ++y)
            for (int x = x0; x < x1 && x < width; ++x) n += at(x, y) == colour;
        return n;
    }
};

// A binary PPM with 8-bit samples, as ImageMagick writes it with -depth 8.
inline std::optional<Image> read_ppm(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::string magic;
    in >> magic;
    if (magic != "P6") return std::nullopt;
    auto number = [&in]() {
        in >> std::ws;
        while (in.peek() == '#') {
            std::string comment;
            std::getline(in, comment);
            in >> std::ws;
        }
        int n = -1;
        in >> n;
        return n;
    };
    Image image;
    image.width = number();
    image.height = number();
    const int max = number();
    in.get();
    if (image.width <= 0 || image.height <= 0 || max != 255) return std::nullopt;
    image.rgb.resize(static_cast<std::size_t>(image.width) * image.height * 3);
    in.read(reinterpret_cast<char*>(image.rgb.data()), static_cast<std::streamsize>(image.rgb.size()));
    if (!in) return std::nullopt;
    return image;
}

// Kestrane in its own working folder, on the given display.
class Program : public Child {
  public:
    Program(const XServer& x, fs::path folder) : x_(x), folder_(std::move(folder)) {
        pid_ = fork();
        if (pid_ == 0) {
            if (chdir(folder_.c_str()) != 0) _exit(126);
            const int log = open("kestrane.log", O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (log >= 0) {
                dup2(log, STDOUT_FILENO);
                dup2(log, STDERR_FILENO);
            }
            setenv("DISPLAY", x_.display().c_str(), 1);
            setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
            // Under AddressSanitizer: Mesa's software driver is unloaded at exit and
            // leaves blocks the leak checker reports as lost. Memory errors still
            // end the program with a failure; the drawing code is leak-checked by
            // the headless frame tests.
            const char* asan = std::getenv("ASAN_OPTIONS");
            const std::string options =
                std::string(asan ? asan : "") + (asan && *asan ? ":" : "") + "detect_leaks=0";
            setenv("ASAN_OPTIONS", options.c_str(), 1);
            execl(KESTRANE_APP_PATH, KESTRANE_APP_PATH, static_cast<char*>(nullptr));
            _exit(127);
        }
    }

    // The window, mapped and showing its first frame.
    bool shown(std::chrono::seconds limit) {
        const bool mapped = wait_until(limit, [this] {
            std::istringstream ids(
                x_.run("xdotool search --onlyvisible --pid " + std::to_string(pid_) + " 2>/dev/null"));
            return (ids >> window_) || exited();
        });
        if (!mapped || window_.empty()) return false;
        return wait_until(limit, [this] {
            const auto image = screenshot();
            return image && image->width > 20 && image->at(4, 4) == Rgb{20, 20, 25};
        });
    }

    // The window's X id, once shown.
    const std::string& window() const { return window_; }

    std::optional<Image> screenshot() const {
        const fs::path shot = folder_ / "window.ppm";
        fs::remove(shot);
        x_.run("import -window " + window_ + " -depth 8 " + shot.string() + " 2>/dev/null");
        return read_ppm(shot);
    }

    // Pointer and keyboard through XTEST, as a person would.
    void pointer_to(int x, int y) const {
        x_.run("xdotool mousemove --window " + window_ + " " + std::to_string(x) + " " + std::to_string(y));
    }
    void click(int x, int y) const {
        x_.run("xdotool mousemove --window " + window_ + " " + std::to_string(x) + " " + std::to_string(y) +
               " click 1");
    }

    std::string log() const {
        std::ifstream in(folder_ / "kestrane.log");
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

  private:
    const XServer& x_;
    fs::path folder_;
    std::string window_;
};

using Radio = SimRadio;

using Statement = std::unique_ptr<sqlite3_stmt, decltype(&sqlite3_finalize)>;

inline std::optional<std::string> stored_setting(const fs::path& database, const char* key) {
    sqlite3* db = nullptr;
    std::optional<std::string> value;
    if (sqlite3_open_v2(database.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* raw = nullptr;
        sqlite3_prepare_v2(db, "SELECT value FROM settings WHERE key = ?1", -1, &raw, nullptr);
        Statement statement(raw, sqlite3_finalize);
        if (statement) {
            sqlite3_bind_text(statement.get(), 1, key, -1, SQLITE_STATIC);
            if (sqlite3_step(statement.get()) == SQLITE_ROW)
                value = reinterpret_cast<const char*>(sqlite3_column_text(statement.get(), 0));
        }
    }
    sqlite3_close(db);
    return value;
}

// A working folder with one stored setting.
inline void store_setting(const fs::path& folder, const std::string& key, const std::string& value) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open((folder / "memories.db").c_str(), &db), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(db,
                           "CREATE TABLE IF NOT EXISTS settings (key TEXT PRIMARY KEY, value TEXT NOT NULL);",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_stmt* raw = nullptr;
    sqlite3_prepare_v2(db, "INSERT OR REPLACE INTO settings (key, value) VALUES (?1, ?2)", -1, &raw, nullptr);
    Statement statement(raw, sqlite3_finalize);
    ASSERT_TRUE(statement);
    sqlite3_bind_text(statement.get(), 1, key.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(statement.get(), 2, value.c_str(), -1, SQLITE_TRANSIENT);
    EXPECT_EQ(sqlite3_step(statement.get()), SQLITE_DONE);
    statement.reset();
    sqlite3_close(db);
}

// Connects from the top bar, then rests the pointer over the main panel.
inline void connect_and_point(Program& program, Radio& radio) {
    // " Connecter le Transceiver " is the rightmost button of the top bar.
    program.click(1265, 19);
    ASSERT_TRUE(wait_until(30s, [&] { return radio.frames().size() >= 40; })) << "not connected\n"
                                                                              << program.log();
    program.pointer_to(650, 700);
}

// Index of the first frame the radio received at or after `from` ending with `tail`.
inline std::optional<std::size_t> find_frame(const Radio& radio, const std::string& tail,
                                             std::size_t from = 0) {
    const auto frames = radio.frames();
    for (std::size_t i = from; i < frames.size(); ++i)
        if (frames[i].size() >= tail.size() &&
            frames[i].compare(frames[i].size() - tail.size(), tail.size(), tail) == 0)
            return i;
    return std::nullopt;
}

inline const std::string kPttOn = "94 E0 1C 00 01 FD";
inline const std::string kPttOff = "94 E0 1C 00 00 FD";

// A working folder whose stored port is the simulated radio's.
inline void store_port(const fs::path& folder, const std::string& port) {
    store_setting(folder, "port_name", port);
}

// Holds Space down over the window; the PTT on it keyed, found from frame `from` on.
inline std::optional<std::size_t> hold_space(const XServer& x, const Radio& radio, std::size_t from = 0) {
    x.run("xdotool keydown space");
    std::optional<std::size_t> on;
    wait_until(20s, [&] { return (on = find_frame(radio, kPttOn, from)).has_value(); });
    return on;
}
} // namespace kestrane::test_support::window
