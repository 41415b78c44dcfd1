// What finding a frame's damage costs on the window thread: the whole panel,
// connected, drawn headless with the window's fonts, then recorded and compared
// with the frame before, as the window does before it draws anything.
//   record          - the frame's triangles, keys and boxes (record_frame)
//   unchanged       - record plus the comparison, nothing changed
//   s_meter         - the S-meter moved (the commonest frame while connected)
//   memories_opened - a tool window opened over the panel
// Counters: triangles and lists in the frame, pixels to redraw.
#include "comm/channel.h"
#include "gui/app/app_state.h"
#include "gui/view/fonts.h"
#include "gui/view/panels.h"
#include "in_temp_folder.h"
#include "render/frame_damage.h"

#include <benchmark/benchmark.h>
#include <imgui.h>

#include <functional>

namespace {

using namespace kestrane;

struct Panel {
    ImGuiContext* context = ImGui::CreateContext();
    AppState app;
    Receiver<RadioCommand> commands;

    Panel() : commands(connect(app)) {
        ImGuiIO& io = ImGui::GetIO();
        io.DisplaySize = ImVec2(1300, 900);
        io.IniFilename = nullptr;
        io.DeltaTime = 1.0f / 60.0f;
        load_fonts(io);
        finish_font_atlas(io);
        for (int i = 0; i < 5; ++i) frame();
    }
    ~Panel() { ImGui::DestroyContext(context); }

    static Receiver<RadioCommand> connect(AppState& app) {
        auto [sender, receiver] = make_channel<RadioCommand>();
        app.link.connected = true;
        app.link.command_sender = std::move(sender);
        return std::move(receiver);
    }

    const ImDrawData& frame() {
        ImGui::NewFrame();
        draw_frame(app);
        ImGui::Render();
        return *ImGui::GetDrawData();
    }
};

void counters(benchmark::State& state, const DrawnFrame& frame, const std::vector<PixelBox>& damage) {
    std::size_t triangles = 0;
    for (const DrawnList& list : frame.lists) triangles += list.triangles().size();
    long long pixels = 0;
    for (const PixelBox& b : damage) pixels += b.area();
    state.counters["triangles"] = static_cast<double>(triangles);
    state.counters["lists"] = static_cast<double>(frame.lists.size());
    state.counters["pixels"] = static_cast<double>(pixels);
}

void BM_Record(benchmark::State& state) {
    Panel panel;
    const ImDrawData& data = panel.frame();
    DrawnFrame frame;
    for (auto _ : state) {
        frame = record_frame(data);
        benchmark::DoNotOptimize(frame);
    }
    counters(state, frame, {});
}
BENCHMARK(BM_Record)->Unit(benchmark::kMicrosecond);

// Two frames, `change` made between them; the comparison is what is timed (with the recording of the second).
void compare(benchmark::State& state, const std::function<void(AppState&)>& change) {
    Panel panel;
    const DrawnFrame before = record_frame(panel.frame());
    change(panel.app);
    for (int i = 0; i < 3; ++i) panel.frame(); // a new window settles its layout
    const ImDrawData& data = panel.frame();
    std::vector<PixelBox> damage;
    DrawnFrame after;
    for (auto _ : state) {
        after = record_frame(data, {}, &before);
        damage = frame_damage(before, after);
        benchmark::DoNotOptimize(damage);
    }
    counters(state, after, damage);
}

void BM_Unchanged(benchmark::State& state) {
    compare(state, [](AppState&) {});
}
BENCHMARK(BM_Unchanged)->Unit(benchmark::kMicrosecond);

void BM_SMeter(benchmark::State& state) {
    compare(state, [](AppState& app) { app.radio.meter_s = 150; });
}
BENCHMARK(BM_SMeter)->Unit(benchmark::kMicrosecond);

void BM_MemoriesOpened(benchmark::State& state) {
    compare(state, [](AppState& app) { app.show_memories_window = true; });
}
BENCHMARK(BM_MemoriesOpened)->Unit(benchmark::kMicrosecond);

} // namespace

// The memories window reads memories.db in the current folder.
int main(int argc, char** argv) {
    return kestrane::bench::run_in_temp_folder(argc, argv);
}
