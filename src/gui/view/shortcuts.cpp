#include "gui/app/keys.h"
#include "panels.h"

#include <imgui.h>

namespace kestrane {
namespace {

bool pointer_in_window(const ImGuiIO& io) {
    if (!ImGui::IsMousePosValid(&io.MousePos)) return false;
    return io.MousePos.x >= 0.0f && io.MousePos.y >= 0.0f && io.MousePos.x < io.DisplaySize.x &&
           io.MousePos.y < io.DisplaySize.y;
}

bool key_pressed(ImGuiKey key, bool repeat) {
    return ImGui::IsKeyPressed(ImGui::GetKeyIndex(key), repeat);
}

} // namespace

void handle_shortcuts(AppState& app) {
    const ImGuiIO& io = ImGui::GetIO();
    const bool widget_focused = io.WantTextInput;

    SpaceInput space;
    // The platform's auto-repeat must not count: with tx_lock set it would toggle PTT on and off.
    space.pressed = key_pressed(ImGuiKey_Space, false);
    space.released = ImGui::IsKeyReleased(ImGui::GetKeyIndex(ImGuiKey_Space));
    space.pointer_in_window = pointer_in_window(io);
    space.widget_focused = widget_focused;
    handle_space(app, space);

    if (!app.vfo_hovered) return;
    TuningInput tuning;
    tuning.wheel = io.MouseWheel;
    tuning.widget_focused = widget_focused;
    // Held arrows repeat: holding Up keeps tuning.
    tuning.left = key_pressed(ImGuiKey_LeftArrow, true);
    tuning.right = key_pressed(ImGuiKey_RightArrow, true);
    tuning.up = key_pressed(ImGuiKey_UpArrow, true);
    tuning.down = key_pressed(ImGuiKey_DownArrow, true);
    handle_tuning(app, tuning);
}

} // namespace kestrane
