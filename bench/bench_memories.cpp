// The memory manager's costs: an add from the form (insert plus reload of the
// list) and one frame of the "Gestionnaire des Mémoires SQL" window, every
// category open, with the 23 presets and with 1 000 memories.
#include "../tests/helpers/headless_imgui.h"
#include "database/database.h"
#include "database/memories_write.h"
#include "gui/app/memory_form.h"
#include "gui/view/panels.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace kestrane {
namespace {

// A fresh working folder for the benchmark's memories.db.
struct Folder {
    Folder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "kestrane-bench-XXXXXX").string();
        if (mkdtemp(pattern.data()) != nullptr) path = pattern;
        std::filesystem::current_path(path);
    }
    ~Folder() {
        std::filesystem::current_path(std::filesystem::temp_directory_path());
        std::filesystem::remove_all(path);
    }
    std::filesystem::path path;
};

void BM_AddMemory(benchmark::State& state) {
    Folder folder;
    AppState app;
    app.memories = init_and_load_memories();
    for (auto _ : state) {
        app.memory_form.name = "Balise FT8";
        app.memory_form.frequency_text = "14.074";
        submit_memory_form(app);
        state.PauseTiming();
        // Back to the 23 presets, so every add works on the same table.
        for (const Memory& m : app.memories)
            if (m.name == "Balise FT8") delete_memory(m.id);
        state.ResumeTiming();
    }
    state.counters["memories"] = static_cast<double>(app.memories.size());
}
BENCHMARK(BM_AddMemory)->Unit(benchmark::kMillisecond);

// Memories spread over ten categories, as a long-used table would be.
std::vector<Memory> many_memories(int count) {
    std::vector<Memory> memories;
    for (int i = 0; i < count; ++i) {
        Memory m;
        m.id = i + 1;
        m.category = "Catégorie " + std::to_string(i % 10);
        m.name = "Station de test numéro " + std::to_string(i);
        m.frequency = 1800000 + static_cast<std::uint64_t>(i) * 5000;
        m.mode = i % 2 ? Mode::Usb : Mode::Am;
        memories.push_back(std::move(m));
    }
    return memories;
}

void BM_ManagerWindowFrame(benchmark::State& state) {
    Folder folder;
    test_support::HeadlessImGui imgui;
    AppState app;
    app.memories =
        state.range(0) == 23 ? init_and_load_memories() : many_memories(static_cast<int>(state.range(0)));
    app.show_memories_window = true;
    app.memory_expand_command = 1; // every category open
    ImGuiIO& io = ImGui::GetIO();
    io.MousePos = ImVec2(500, 400);
    for (auto _ : state) {
        ImGui::NewFrame();
        apply_style();
        draw_memories_window(app);
        ImGui::Render();
        benchmark::DoNotOptimize(ImGui::GetDrawData()->TotalVtxCount);
    }
    state.counters["vertices"] = ImGui::GetDrawData()->TotalVtxCount;
}
BENCHMARK(BM_ManagerWindowFrame)->Arg(23)->Arg(1000)->Unit(benchmark::kMicrosecond);

} // namespace
} // namespace kestrane

BENCHMARK_MAIN();
