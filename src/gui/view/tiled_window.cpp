/*
 * Opens an ImGui window at a fixed position and size, square and borderless, with the given
 * padding and optional background. Begin reads the pushed style, so it is popped right after, and
 * the caller must End the window.
 */
#include "widgets.h"

namespace kestrane {

void begin_tiled_window(const char* id, ImVec2 pos, ImVec2 size, ImVec2 padding, ImGuiWindowFlags flags,
                        const Rgb* background) {
    ImGui::SetNextWindowPos(pos);
    ImGui::SetNextWindowSize(size);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, padding);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, 0.0f);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0.0f);
    if (background) ImGui::PushStyleColor(ImGuiCol_WindowBg, to_vec4(*background));
    ImGui::Begin(id, nullptr, flags);
    if (background) ImGui::PopStyleColor();
    ImGui::PopStyleVar(3);
}

} // namespace kestrane
