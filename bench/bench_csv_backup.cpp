// The CSV backups: export and import of 1 000 memories and of the real EiBi
// schedule (9 750 rows). Runs in a temporary folder.
#include "database/csv_backup.h"
#include "database/database.h"

#include "in_temp_folder.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>
#include <vector>

namespace kestrane {
namespace {

// Deletes the database with its WAL and shared-memory files, so init_and_load_memories creates and
// seeds a new one.
void fresh_database() {
    for (const char* name : {"memories.db", "memories.db-wal", "memories.db-shm"})
        std::filesystem::remove(name);
    init_and_load_memories();
}

// Turns an error from execute into an exception, which ends the setup.
void run(const Connection& db, const std::string& sql) {
    if (auto error = db.execute(sql.c_str())) throw std::runtime_error(*error);
}

void fill_memories(int count) {
    fresh_database();
    const Connection db = open_database();
    run(db, "DELETE FROM memories");
    // A recursive CTE makes rows for i = 1..count in one statement. Names carry accents, quotes
    // and a semicolon, so export must quote them. Row i = 5, for example, gets 'Catégorie 5', 1
    // 805 000 Hz, is_data 1, filter 3 and preamp 2.
    run(db, "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " +
                std::to_string(count) +
                ") INSERT INTO memories (category, name, frequency, mode, is_data, filter, preamp) "
                "SELECT 'Catégorie ' || (i % 12), 'Mémoire n°' || i || ' ; \"DX\"', 1800000 + i * 1000, "
                "'USB', i % 2, 1 + i % 3, i % 3 FROM n");
}

// Each byte is taken as the code point of the same value. Bytes from 0x80 up become two UTF-8
// bytes, so 0xE9 becomes C3 A9.
std::string latin1_to_utf8(const std::string& bytes) {
    std::string text;
    text.reserve(bytes.size() + bytes.size() / 16);
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x80) {
            text += c;
        } else {
            text += static_cast<char>(0xC0 | (byte >> 6));
            text += static_cast<char>(0x80 | (byte & 0x3F));
        }
    }
    return text;
}

std::string trimmed(const std::string& text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string::npos) return {};
    // Returns the text between the first and last character that is neither a space nor a tab;
    // all-blank text gives an empty string.
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// The real schedule into the eibi table: kHz to Hz, station, time, language, target.
void fill_real_schedule() {
    fresh_database();
    std::ifstream in(KESTRANE_BENCH_DATA "/eibi/sked-a25.csv", std::ios::binary);
    const std::string text = latin1_to_utf8({std::istreambuf_iterator<char>(in), {}});
    const Connection db = open_database();
    run(db, "BEGIN");
    Statement insert = db.prepare(
        "INSERT INTO eibi (frequency, station, time, language, target) VALUES (?1, ?2, ?3, ?4, ?5)");
    std::size_t start = 0;
    int rows = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        // A last line with no newline runs to the end of the text.
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        start = end + 1;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // The header line starts with "kHz" and is skipped.
        if (line.starts_with("kHz")) continue;
        std::vector<std::string> fields;
        // Splits at every semicolon. The last field runs to the end of the line, because substr
        // with npos takes the rest.
        for (std::size_t from = 0;;) {
            const std::size_t semicolon = line.find(';', from);
            fields.push_back(trimmed(line.substr(from, semicolon - from)));
            if (semicolon == std::string::npos) break;
            from = semicolon + 1;
        }
        // Lines with fewer than seven fields are skipped and not counted.
        if (fields.size() < 7) continue;
        // kHz text becomes whole Hz: "6150" gives 6 150 000, and "9420.5" gives 9 420 500.
        insert.bind_int64(1, static_cast<std::int64_t>(std::strtod(fields[0].c_str(), nullptr) * 1000));
        // The columns are not in file order: station is field 5, time field 2, language field 6
        // and target field 7.
        insert.bind_text(2, fields[4]);
        insert.bind_text(3, fields[1]);
        insert.bind_text(4, fields[5]);
        insert.bind_text(5, fields[6]);
        insert.step();
        // The reset lets the prepared statement run again with the next row's bindings.
        insert.reset();
        ++rows;
    }
    // All rows go in one transaction, committed here.
    run(db, "COMMIT");
    // The setup fails unless exactly 9 750 rows were inserted.
    if (rows != 9750) throw std::runtime_error("the schedule has " + std::to_string(rows) + " rows");
}

// A returned error marks the benchmark as skipped; the loop still runs to its end.
void check(const std::optional<std::string>& error, benchmark::State& state) {
    if (error) state.SkipWithError(error->c_str());
}

void BM_ExportMemories(benchmark::State& state) {
    fill_memories(static_cast<int>(state.range(0)));
    for (auto _ : state) check(export_memories_csv("memories_backup.csv"), state);
    // Size of the last export, taken after timing.
    state.counters["bytes"] = static_cast<double>(std::filesystem::file_size("memories_backup.csv"));
}
BENCHMARK(BM_ExportMemories)->Arg(1000)->Unit(benchmark::kMillisecond);

void BM_ImportMemories(benchmark::State& state) {
    fill_memories(static_cast<int>(state.range(0)));
    // One export before timing gives the import a file to read.
    check(export_memories_csv("memories_backup.csv"), state);
    for (auto _ : state) check(import_memories_csv("memories_backup.csv"), state);
}
BENCHMARK(BM_ImportMemories)->Arg(1000)->Unit(benchmark::kMillisecond);

void BM_ExportRealEibi(benchmark::State& state) {
    fill_real_schedule();
    for (auto _ : state) check(export_eibi_csv("eibi_backup.csv"), state);
    state.counters["bytes"] = static_cast<double>(std::filesystem::file_size("eibi_backup.csv"));
}
BENCHMARK(BM_ExportRealEibi)->Unit(benchmark::kMillisecond);

void BM_ImportRealEibi(benchmark::State& state) {
    fill_real_schedule();
    // One export before timing gives the import a file to read.
    check(export_eibi_csv("eibi_backup.csv"), state);
    for (auto _ : state) check(import_eibi_csv("eibi_backup.csv"), state);
}
BENCHMARK(BM_ImportRealEibi)->Unit(benchmark::kMillisecond);

void BM_ExportSettings(benchmark::State& state) {
    fresh_database();
    std::vector<std::pair<std::string, std::string>> pairs;
    // 43 keys, key_0 to key_42, with values 0 to 42000.
    for (int i = 0; i < 43; ++i) pairs.emplace_back("key_" + std::to_string(i), std::to_string(i * 1000));
    save_settings(pairs);
    for (auto _ : state) check(export_settings_csv("settings_backup.csv"), state);
}
BENCHMARK(BM_ExportSettings)->Unit(benchmark::kMillisecond);

void BM_ImportSettings(benchmark::State& state) {
    fresh_database();
    std::vector<std::pair<std::string, std::string>> pairs;
    for (int i = 0; i < 43; ++i) pairs.emplace_back("key_" + std::to_string(i), std::to_string(i * 1000));
    save_settings(pairs);
    check(export_settings_csv("settings_backup.csv"), state);
    for (auto _ : state) check(import_settings_csv("settings_backup.csv"), state);
}
BENCHMARK(BM_ImportSettings)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace kestrane

// Runs the benchmarks inside a temporary folder, so the relative database and CSV names above
// resolve there.
int main(int argc, char** argv) {
    return kestrane::bench::run_in_temp_folder(argc, argv);
}
