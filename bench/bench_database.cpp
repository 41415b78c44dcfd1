// Start-up and exit costs of memories.db: creating and seeding a fresh file,
// opening an existing one, and the 43-key settings save; and what the window
// thread pays for the save while running: the look for a change after a frame,
// and the write once due. Runs in a temporary folder.
#include "database/database.h"
#include "gui/app/settings.h"
#include "gui/app/settings_save.h"

#include "in_temp_folder.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <unistd.h>

namespace kestrane {
namespace {

void remove_database() {
    for (const char* name : {"memories.db", "memories.db-wal", "memories.db-shm"})
        std::filesystem::remove(name);
}

void BM_InitAndLoadMemories_FreshFile(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        remove_database();
        state.ResumeTiming();
        benchmark::DoNotOptimize(init_and_load_memories());
    }
}
BENCHMARK(BM_InitAndLoadMemories_FreshFile)->Unit(benchmark::kMillisecond);

void BM_InitAndLoadMemories_ExistingFile(benchmark::State& state) {
    remove_database();
    init_and_load_memories();
    for (auto _ : state) benchmark::DoNotOptimize(init_and_load_memories());
}
BENCHMARK(BM_InitAndLoadMemories_ExistingFile)->Unit(benchmark::kMillisecond);

void BM_SaveAllSettings(benchmark::State& state) {
    remove_database();
    init_and_load_memories();
    AppState app;
    parse_settings(app, {});
    for (auto _ : state) {
        ++app.radio.active().hz; // a different value each time, as at a real exit
        save_all_settings(app);
    }
}
BENCHMARK(BM_SaveAllSettings)->Unit(benchmark::kMillisecond);

void BM_LoadAndParseSettings(benchmark::State& state) {
    remove_database();
    init_and_load_memories();
    AppState saved;
    parse_settings(saved, {});
    save_all_settings(saved);
    for (auto _ : state) {
        AppState app;
        parse_settings(app, load_settings());
        benchmark::DoNotOptimize(app.radio.active().hz);
    }
}
BENCHMARK(BM_LoadAndParseSettings)->Unit(benchmark::kMillisecond);

// After a frame in which nothing persisted changed.
void BM_WatchSettings_Unchanged(benchmark::State& state) {
    AppState app;
    parse_settings(app, {});
    const auto now = Clock::now();
    watch_settings(app, now);
    for (auto _ : state) watch_settings(app, now);
}
BENCHMARK(BM_WatchSettings_Unchanged)->Unit(benchmark::kMicrosecond);

// A change seen, then written when due: the whole table, the brief wait.
void BM_SaveWhenDue(benchmark::State& state) {
    remove_database();
    init_and_load_memories();
    AppState app;
    parse_settings(app, {});
    auto now = Clock::now();
    for (auto _ : state) {
        ++app.radio.vfo[0].hz;
        watch_settings(app, now);
        now += std::chrono::hours(1);
        save_settings_when_due(app, now);
    }
}
BENCHMARK(BM_SaveWhenDue)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace kestrane

int main(int argc, char** argv) {
    return kestrane::bench::run_in_temp_folder(argc, argv);
}
