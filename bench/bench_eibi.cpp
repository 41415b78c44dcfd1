// The EiBi schedule's costs: the import of the real 9 750-row file (alone: the
// text is already UTF-8), against the sqlite3 command-line tool importing the
// same rows as five columns; refresh_eibi_lists with that table loaded, at each
// tuning step, with and without a search text; and the peak memory of a download's import.
#include "database/database.h"
#include "database/eibi.h"
#include "database/eibi_lines.h"
#include "gui/app/eibi_lists.h"
#include "in_temp_folder.h"
#include "support/windows1252.h"

#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace kestrane {
namespace {

std::string read_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

const std::string& schedule_text() {
    static const std::string text = schedule_text_to_utf8(
        read_file(std::filesystem::path(KESTRANE_BENCH_DATA) / "eibi" / "sked-a25.csv"));
    return text;
}

void fresh_database() {
    for (const char* name : {"memories.db", "memories.db-wal", "memories.db-shm"})
        std::filesystem::remove(name);
    init_and_load_memories();
}

void BM_ImportRealSchedule(benchmark::State& state) {
    fresh_database();
    std::uint64_t stored = 0;
    for (auto _ : state) stored = import_eibi(schedule_text()).stored;
    state.counters["rows"] = static_cast<double>(stored);
}
BENCHMARK(BM_ImportRealSchedule)->Unit(benchmark::kMillisecond)->UseRealTime();

std::string csv_field(std::string_view field) {
    std::string out = "\"";
    for (const char c : field) out += c == '"' ? std::string("\"\"") : std::string(1, c);
    return out + "\"";
}

// The same rows as the program stores them, five ";"-separated columns.
void write_five_columns(const std::filesystem::path& path) {
    std::ofstream out(path, std::ios::binary);
    for_each_line(schedule_text(), [&](std::string_view line) {
        if (const auto s = parse_eibi_line(line))
            out << s->frequency << ';' << csv_field(s->station) << ';' << csv_field(s->time) << ';'
                << csv_field(s->language) << ';' << csv_field(s->target) << '\n';
    });
}

// The command-line tool in a child process: wall time by the clock, CPU time from
// the child's own usage.
void BM_Sqlite3ShellImport(benchmark::State& state) {
    write_five_columns("five_columns.csv");
    {
        std::ofstream script("import.sql");
        script << "PRAGMA journal_mode = WAL;\n"
                  "CREATE TABLE eibi (frequency INTEGER NOT NULL, station TEXT NOT NULL, time TEXT NOT NULL, "
                  "language TEXT NOT NULL, target TEXT NOT NULL);\n"
                  "CREATE INDEX idx_eibi_freq ON eibi(frequency);\n"
                  ".mode csv\n.separator ;\n.import five_columns.csv eibi\n";
    }
    double cpu_total = 0;
    for (auto _ : state) {
        rusage before{}, after{};
        getrusage(RUSAGE_CHILDREN, &before);
        // A fresh file each time: the tool creates the table and index, then imports.
        const auto start = std::chrono::steady_clock::now();
        for (const char* name : {"shell.db", "shell.db-wal", "shell.db-shm"}) std::filesystem::remove(name);
        const int rc = std::system("sqlite3 shell.db < import.sql > /dev/null");
        const auto wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        getrusage(RUSAGE_CHILDREN, &after);
        if (rc != 0) {
            state.SkipWithError("sqlite3 failed (is it installed?)");
            break;
        }
        auto seconds = [](const rusage& r) {
            return r.ru_utime.tv_sec + r.ru_stime.tv_sec + (r.ru_utime.tv_usec + r.ru_stime.tv_usec) / 1e6;
        };
        cpu_total += seconds(after) - seconds(before);
        state.SetIterationTime(wall);
    }
    state.counters["child_cpu_ms"] =
        benchmark::Counter(cpu_total * 1000.0, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_Sqlite3ShellImport)->Unit(benchmark::kMillisecond)->UseManualTime();

// One tuning step per iteration (10 Hz up), as the knob or a polled frequency
// report drives it: with an empty search text, and with a station name typed.
void BM_RefreshEibiLists(benchmark::State& state) {
    fresh_database();
    import_eibi(schedule_text());
    AppState app;
    app.radio.active().hz = 6150000;
    app.eibi_search = state.range(0) == 0 ? "" : "Radio";
    for (auto _ : state) {
        app.radio.active().hz += 10;
        refresh_eibi_lists(app);
        benchmark::DoNotOptimize(app.eibi_near.data());
    }
    state.SetLabel(state.range(0) == 0 ? "empty search" : "search \"Radio\"");
    state.counters["near"] = static_cast<double>(app.eibi_near.size());
    state.counters["results"] = static_cast<double>(app.eibi_results.size());
}
BENCHMARK(BM_RefreshEibiLists)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// In a child of its own: the peak resident size while a downloaded body (as
// read from the network) is converted and imported, and the size before.
void BM_ImportPeakMemory(benchmark::State& state) {
    fresh_database();
    for (auto _ : state) {
        int pipe_fds[2];
        if (pipe(pipe_fds) != 0) break;
        const pid_t pid = fork();
        if (pid == 0) {
            std::string body =
                read_file(std::filesystem::path(KESTRANE_BENCH_DATA) / "eibi" / "sked-a25.csv");
            rusage r{};
            getrusage(RUSAGE_SELF, &r);
            const long before = r.ru_maxrss;
            import_eibi(schedule_text_to_utf8(std::move(body)));
            getrusage(RUSAGE_SELF, &r);
            const long sizes[] = {before, r.ru_maxrss};
            (void)!write(pipe_fds[1], sizes, sizeof sizes);
            _exit(0);
        }
        close(pipe_fds[1]);
        long sizes[2] = {0, 0};
        (void)!read(pipe_fds[0], sizes, sizeof sizes);
        close(pipe_fds[0]);
        waitpid(pid, nullptr, 0);
        state.counters["rss_before_kib"] = static_cast<double>(sizes[0]);
        state.counters["rss_peak_kib"] = static_cast<double>(sizes[1]);
    }
}
BENCHMARK(BM_ImportPeakMemory)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace kestrane

int main(int argc, char** argv) {
    return kestrane::bench::run_in_temp_folder(argc, argv);
}
