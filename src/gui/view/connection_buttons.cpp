#include "gui/app/connection.h"
#include "panels.h"
#include "widgets.h"

#include <imgui.h>

#include <string>

namespace kestrane {

namespace {

constexpr Rgb kPowerAccent{0, 230, 118};
constexpr float kPowerWidth = 85.0f;
constexpr float kPowerHeight = 22.0f;
constexpr float kSeparatorSpacing = 6.0f;

float button_width(const char* label) {
    return ImGui::CalcTextSize(label).x + ImGui::GetStyle().FramePadding.x * 2.0f;
}

// A vertical separator taking kSeparatorSpacing points of the row, its line in the middle.
void vertical_separator(float height) {
    const ImVec2 at = ImGui::GetCursorScreenPos();
    ImGui::Dummy(ImVec2(kSeparatorSpacing, height));
    const float x = at.x + kSeparatorSpacing * 0.5f;
    ImGui::GetWindowDrawList()->AddLine(ImVec2(x, at.y), ImVec2(x, at.y + height),
                                        ImGui::GetColorU32(ImGuiCol_Separator));
}

// kPowerOffQuestion over the window until it is answered.
void power_off_question(AppState& app) {
    static const std::string title = std::string(kPowerOffQuestion) + "##power_off";
    if (app.power_off_asked && !ImGui::IsPopupOpen(title.c_str())) ImGui::OpenPopup(title.c_str());
    if (!ImGui::BeginPopupModal(title.c_str(), nullptr, ImGuiWindowFlags_AlwaysAutoResize)) return;
    ImGui::TextUnformatted(kPowerOffQuestion);
    ImGui::Spacing();
    if (ImGui::Button("Éteindre")) answer_power_off(app, true);
    ImGui::SameLine();
    if (ImGui::Button("Annuler##power_on")) answer_power_off(app, false);
    if (!app.power_off_asked) ImGui::CloseCurrentPopup();
    ImGui::EndPopup();
}

} // namespace

// The group ends at the right edge of the current window's content region, on the
// current line. Logically it is right-to-left (the link button is the first item
// and sits rightmost); it is drawn left to right from the computed start.
void draw_connection_buttons(AppState& app) {
    const bool connected = app.link.connected;
    const bool held = link_held(app);
    const char* link_label = held ? " Déconnecter " : " Connecter le Transceiver ";
    const char* power_label = connected ? "⏻ Éteindre" : "⏻ Allumer";
    const float spacing = ImGui::GetStyle().ItemSpacing.x;
    const float total = kPowerWidth + spacing + kSeparatorSpacing + spacing + button_width(link_label);
    const float right = ImGui::GetWindowContentRegionMax().x;
    if (right - total > ImGui::GetCursorPosX()) ImGui::SetCursorPosX(right - total);

    if (coloured_button(power_label, connected, kPowerAccent, kPowerWidth, kPowerHeight)) {
        if (connected)
            ask_power_off(app);
        else
            power_on_from_button(app);
    }
    ImGui::SameLine();
    vertical_separator(kPowerHeight);
    ImGui::SameLine();
    if (ImGui::Button(link_label)) {
        if (held)
            disconnect(app);
        else
            connect_from_button(app);
    }
    power_off_question(app);
}

} // namespace kestrane
