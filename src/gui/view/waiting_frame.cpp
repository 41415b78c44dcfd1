// The window's one frame while the start waits (memories.db held by another
// program): the panel's ground and the reason, in the middle.
#include "fonts.h"
#include "panels.h"

#include <imgui.h>

namespace kestrane {

void draw_waiting_frame(const std::string& text) {
    apply_style();
    const ImGuiViewport* viewport = ImGui::GetMainViewport();
    ImGui::SetNextWindowPos(viewport->Pos);
    ImGui::SetNextWindowSize(viewport->Size);
    ImGui::PushStyleColor(ImGuiCol_WindowBg, to_vec4(kMainPanelBackground));
    constexpr ImGuiWindowFlags flags = ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove |
                                       ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoInputs;
    ImGui::Begin("##waiting", nullptr, flags);
    ImGui::PopStyleColor();
    {
        FontScope font(18.0f);
        const ImVec2 size = ImGui::CalcTextSize(text.c_str());
        ImGui::SetCursorPos(ImVec2((viewport->Size.x - size.x) * 0.5f, (viewport->Size.y - size.y) * 0.5f));
        ImGui::TextUnformatted(text.c_str());
    }
    ImGui::End();
}

} // namespace kestrane
