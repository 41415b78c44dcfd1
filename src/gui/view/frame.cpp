#include "gui/view/scope_window.h"
#include "panels.h"

#include <imgui.h>

namespace kestrane {
namespace {

// Where a tool window first appears, so that windows opened together do not
// pile up at one spot; afterwards the operator places them.
void place_first(bool open, float x, float y) {
    if (!open) return; // a closed window calls no Begin: the position would go to the next one
    const ImGuiViewport* viewport = ImGui::GetMainViewport();
    ImGui::SetNextWindowPos(ImVec2(viewport->Pos.x + x, viewport->Pos.y + y), ImGuiCond_FirstUseEver);
}

} // namespace

// Style, top bar, the open tool windows, the main panel, then the keyboard and
// wheel; the loop has taken in the other threads' messages first.
void draw_frame(AppState& app) {
    apply_style();
    draw_top_bar(app);

    const float width = ImGui::GetMainViewport()->Size.x;
    place_first(app.show_wiki_window, width * 0.5f - 270.0f, 90.0f);
    draw_wiki_window(app);
    place_first(app.show_comm_window, 20.0f, 60.0f);
    draw_comm_window(app);
    place_first(app.show_memories_window, width * 0.5f - 325.0f, 70.0f);
    draw_memories_window(app);
    place_first(app.show_csv_window, width * 0.5f - 210.0f, 120.0f);
    draw_csv_window(app);
    place_first(app.show_gains_window, width - 340.0f, 60.0f);
    draw_gains_window(app);
    place_first(app.scope.show_window, width - 515.0f, 340.0f);
    draw_scope_tool_window(app);

    draw_main_panel(app);
    draw_status_line(app);
    handle_shortcuts(app);
}

} // namespace kestrane
