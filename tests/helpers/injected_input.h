// Pointer and keyboard input injected into a headless ImGui context, one frame at
// a time through the test's own frame function, and the drawn text read back.
#pragma once

#include <imgui.h>
#include <imgui_internal.h>

#include <functional>
#include <optional>
#include <string>

namespace kestrane::test_support {

using DrawOneFrame = std::function<void()>;

// Text logged with ImGui::LogToClipboard goes to the end of `sink`, where the test reads it.
inline void log_text_to(std::string& sink) {
    ImGuiIO& io = ImGui::GetIO();
    io.ClipboardUserData = &sink;
    io.SetClipboardTextFn = [](void* user, const char* text) {
        static_cast<std::string*>(user)->append(text);
    };
}

// Pointer to `at`, the button down for one frame, then up: ImGui's click.
inline void click_at(const DrawOneFrame& frame, ImVec2 at) {
    ImGuiIO& io = ImGui::GetIO();
    io.MousePos = at;
    frame();
    io.MouseDown[0] = true;
    frame();
    io.MouseDown[0] = false;
    frame();
}

// Sweeps the pointer over the window until the item `id` is hovered.
inline std::optional<ImVec2> locate_item(const DrawOneFrame& frame, const ImGuiWindow* window, ImGuiID id) {
    if (window == nullptr) return std::nullopt;
    const ImVec2 from = window->Pos,
                 to = ImVec2(window->Pos.x + window->Size.x, window->Pos.y + window->Size.y);
    for (float y = from.y + 2; y < to.y; y += 4) {
        for (float x = from.x + 2; x < to.x; x += 4) {
            ImGui::GetIO().MousePos = ImVec2(x, y);
            frame();
            if (GImGui->HoveredId == id) return ImVec2(x, y);
        }
    }
    return std::nullopt;
}

// Ctrl+A in the focused text field, then `text` typed over the selection;
// `key_a` is the key code the test mapped to ImGuiKey_A.
inline void select_all_and_type(const DrawOneFrame& frame, int key_a, const std::string& text) {
    ImGuiIO& io = ImGui::GetIO();
    io.KeyCtrl = true;
    io.KeysDown[key_a] = true;
    frame();
    io.KeysDown[key_a] = false;
    io.KeyCtrl = false;
    frame();
    io.AddInputCharactersUTF8(text.c_str());
    frame();
}

} // namespace kestrane::test_support
