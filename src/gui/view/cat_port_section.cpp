/*
 * Draws the shared CAT server section of the communication window: an enable checkbox, a TCP port
 * field and a coloured status line. It edits the record's CatPort directly. The status text and
 * its colour are picked from the same fields in the same order of precedence.
 */
#include "panels.h"
#include "widgets.h"

#include <imgui.h>

#include <string>

namespace kestrane {

namespace {

constexpr float kPortFieldWidth = 100.0f;
constexpr Rgb kListening{0, 230, 118};
constexpr Rgb kFailed{229, 57, 53};
constexpr int kMinPort = 1024;
constexpr int kMaxPort = 65535;

} // namespace

// Precedence: disabled, then any error text, then not yet listening. Only a listening server shows
// its address and client count.
std::string cat_status_text(const CatPort& cat) {
    if (!cat.enabled) return "Serveur arrêté";
    if (!cat.error.empty()) return cat.error;
    if (!cat.listening) return "Démarrage…";
    return "En écoute sur 127.0.0.1:" + std::to_string(cat.port) +
           " - programmes connectés : " + std::to_string(cat.clients);
}

void draw_cat_port_section(AppState& app) {
    CatPort& cat = app.cat;
    ImGui::Dummy(ImVec2(0.0f, 10.0f));
    ImGui::Separator();
    ImGui::Dummy(ImVec2(0.0f, 5.0f));
    // Ticking starts the server at the window's next step; unticking closes every connection.
    ImGui::Checkbox("Serveur CAT partagé (protocole rigctld)", &cat.enabled);

    ImGui::AlignTextToFramePadding();
    ImGui::TextUnformatted("Port TCP :");
    ImGui::SameLine();
    ImGui::SetNextItemWidth(kPortFieldWidth);
    // Applied on Enter only: every keystroke would otherwise move the server (and its clients).
    int port = static_cast<int>(cat.port);
    // An out-of-range entry is dropped. Because port is rebuilt from cat.port every frame, the
    // field shows the stored value again.
    if (ImGui::InputInt("##cat_port", &port, 0, 0, ImGuiInputTextFlags_EnterReturnsTrue) &&
        port >= kMinPort && port <= kMaxPort)
        cat.port = static_cast<std::uint32_t>(port);
    if (ImGui::IsItemHovered()) ImGui::SetTooltip("%s", "1024 à 65535, Entrée pour appliquer");

    // Uses the same order as cat_status_text, except that "starting" also shows in the listening
    // green.
    const Rgb colour = !cat.enabled ? kTextGrey : !cat.error.empty() ? kFailed : kListening;
    ImGui::PushStyleColor(ImGuiCol_Text, to_vec4(colour));
    ImGui::TextUnformatted(cat_status_text(cat).c_str());
    ImGui::PopStyleColor();
}

} // namespace kestrane
