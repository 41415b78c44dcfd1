#include "fonts.h"
#include "gui/app/help_text.h"
#include "panel_layout.h"
#include "panels.h"

#include <algorithm>
#include <string>

namespace kestrane {

void draw_wiki_window(AppState& app) {
    if (!app.show_wiki_window) return;
    const std::string title = std::string("Mini-Wiki - Guide d'Utilisation v") + kVersionText;
    ImGui::SetNextWindowSize(ImVec2(540.0f, 420.0f), ImGuiCond_FirstUseEver);
    if (ImGui::Begin(title.c_str(), &app.show_wiki_window)) {
        // The scroll area shrinks to the text, up to 350 points, and never below
        // 64 points so a scrollbar always has room.
        ImGuiStorage* storage = ImGui::GetStateStorage();
        const ImGuiID height_key = ImGui::GetID("help_height");
        const float height = std::clamp(storage->GetFloat(height_key, 350.0f), 64.0f, 350.0f);
        if (ImGui::BeginChild("help_scroll", ImVec2(0.0f, height), false)) {
            FontScope font(13);
            const std::string shown = display_text(app.help_text);
            ImGui::PushTextWrapPos(0.0f);
            ImGui::TextUnformatted(shown.data(), shown.data() + shown.size());
            ImGui::PopTextWrapPos();
            storage->SetFloat(height_key, ImGui::GetCursorPosY() - ImGui::GetStyle().ItemSpacing.y);
        }
        ImGui::EndChild();

        if (ImGui::Button("Recharger info.txt")) reload_help(app); // a failure keeps the text, and says so
        ImGui::SameLine();
        FontScope font(11);
        // Beside the button, wrapping at the window's edge when the window is narrow.
        ImGui::AlignTextToFramePadding();
        ImGui::PushTextWrapPos(0.0f);
        // The data folder tells where that info.txt is.
        std::string hint = "(Modifiez le fichier \"info.txt\" de l'application pour éditer ce texte)";
        if (!app.data_folder.empty()) hint += "\nDossier des données : " + display_text(app.data_folder);
        coloured_text({160, 160, 160}, hint.c_str());
        if (!app.help_status.empty()) coloured_text({255, 255, 0}, display_text(app.help_status).c_str());
        ImGui::PopTextWrapPos();
    }
    ImGui::End();
}

} // namespace kestrane
