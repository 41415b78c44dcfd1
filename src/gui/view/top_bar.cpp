#include "fonts.h"
#include "gui/app/actions.h"
#include "panel_layout.h"
#include "panels.h"
#include "widgets.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <string>

namespace kestrane {
namespace {

constexpr const char* kTopBarWindow = "##top_bar";
constexpr float kPadding = 8.0f;
// The row is as tall as the power button drawn by the connection group.
constexpr float kRowHeight = 22.0f;
constexpr Rgb kBackground{20, 20, 25};
constexpr Rgb kVersionGrey{96, 96, 96};
constexpr Rgb kOfflineText{220, 220, 220};

struct LampColours {
    Rgb halo; // premultiplied, alpha 40
    Rgb fill;
};
constexpr std::uint8_t kHaloAlpha = 40;
constexpr LampColours kLampOn{{0, 99, 47}, {0, 230, 118}};
constexpr LampColours kLampOff{{98, 19, 17}, {229, 57, 53}};

struct Toggle {
    const char* label;
    bool AppState::*flag;
};
constexpr Toggle kToggles[] = {
    {"Configuration COM", &AppState::show_comm_window},
    {"Gérer les Mémoires", &AppState::show_memories_window},
    {"Réglages Gains", &AppState::show_gains_window},
    {"Import/Export CSV", &AppState::show_csv_window},
    {"Mini-Wiki / Info", &AppState::show_wiki_window},
};
constexpr const char* kScopeToggle = "Spectre / Waterfall";

enum Fit { kWhole, kShortened, kTwoRows };

void separator() {
    ImGui::SameLine();
    ImGui::SeparatorEx(ImGuiSeparatorFlags_Vertical);
    ImGui::SameLine();
}

void toggle(const char* label, bool& flag) {
    if (ImGui::Button(label)) flag = !flag;
}

void text(Rgb colour, const std::string& s) {
    ImGui::AlignTextToFramePadding();
    ImGui::PushStyleColor(ImGuiCol_Text, to_vec4(colour));
    ImGui::TextUnformatted(s.c_str());
    ImGui::PopStyleColor();
}

void lamp(bool connected) {
    const LampColours& colours = connected ? kLampOn : kLampOff;
    // A 10-point-wide slot the height of the row, the lamp at its centre.
    const ImVec2 at = ImGui::GetCursorScreenPos();
    ImGui::Dummy(ImVec2(10.0f, kRowHeight));
    const ImVec2 centre(at.x + 5.0f, at.y + kRowHeight * 0.5f);
    ImDrawList* draw = ImGui::GetWindowDrawList();
    draw->AddCircleFilled(
        centre, 6.5f,
        to_u32(premultiplied_over(kBackground, colours.halo.r, colours.halo.g, colours.halo.b, kHaloAlpha)),
        24);
    draw->AddCircleFilled(centre, 4.0f, to_u32(colours.fill), 16);
    draw->AddCircle(centre, 4.0f, to_u32(kOutlineGrey), 16, 1.0f);
}

std::string link_text(const AppState& app) {
    if (app.link.connected)
        return "ONLINE (" + app.link.port_name + " @ " + std::to_string(app.link.baud_rate) + " bauds)";
    return "OFFLINE (Prêt sur " + app.link.port_name + ")";
}

} // namespace

float top_bar_height(const AppState& app) {
    return app.top_bar_height > 0.0f ? app.top_bar_height : kRowHeight + 2.0f * kPadding;
}

// One row when it fits, shortened if need be. In a narrow window the version,
// lamp, link text and connection buttons go to a second row, so the buttons stay
// reachable.
void draw_top_bar(AppState& app) {
    const ImGuiViewport* viewport = ImGui::GetMainViewport();
    constexpr ImGuiWindowFlags flags =
        ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoSavedSettings |
        ImGuiWindowFlags_NoBringToFrontOnFocus | ImGuiWindowFlags_NoScrollWithMouse;
    begin_tiled_window(kTopBarWindow, viewport->Pos, ImVec2(viewport->Size.x, top_bar_height(app)),
                       ImVec2(kPadding, kPadding), flags, &kBackground);

    // Buttons and labels share the power button's height, centred on the row.
    const ImGuiStyle& style = ImGui::GetStyle();
    ImGui::PushStyleVar(ImGuiStyleVar_FramePadding,
                        ImVec2(style.FramePadding.x, (kRowHeight - ImGui::GetFontSize()) * 0.5f));
    for (const Toggle& t : kToggles) {
        toggle(t.label, app.*t.flag);
        separator();
    }
    toggle(kScopeToggle, app.scope.show_window);

    // The row's fit: whole; shortened (no version, the link's state alone, for a
    // wider font such as the built-in one); two rows. A fit is left once its row
    // was seen to overflow, and taken again when the window is as wide as it needed.
    ImGuiStorage* storage = ImGui::GetStateStorage();
    const ImGuiID fit_key = ImGui::GetID("##fit");
    const auto needed_key = [](int fit) { return ImGui::GetID("##needed") + static_cast<ImGuiID>(fit); };
    const float right = ImGui::GetWindowContentRegionMax().x;
    int fit =
        std::clamp(storage->GetInt(fit_key, kWhole), static_cast<int>(kWhole), static_cast<int>(kTwoRows));
    while (fit > kWhole && right >= storage->GetFloat(needed_key(fit - 1), 0.0f)) --fit;
    const bool two_rows = fit == kTwoRows;
    // The sixth button's separator, unless the row ends there (the next item then
    // starts the second row).
    if (!two_rows) separator();

    // What the shortened row saves, measured on the whole one.
    float saved = 0.0f;
    if (fit != kShortened) {
        const float version_start = ImGui::GetCursorPosX();
        text(kVersionGrey, std::string("v") + kVersionText);
        separator();
        saved = ImGui::GetCursorPosX() - version_start;
    }
    lamp(app.link.connected);
    ImGui::SameLine(0.0f, 2.0f);
    const std::string link = link_text(app);
    const std::string state = app.link.connected ? "ONLINE" : "OFFLINE";
    saved += ImGui::CalcTextSize(link.c_str()).x - ImGui::CalcTextSize(state.c_str()).x;
    text(app.link.connected ? kSignalGreen : kOfflineText, fit == kShortened ? state : link);
    if (fit == kShortened && ImGui::IsItemHovered()) ImGui::SetTooltip("%s", link.c_str());

    // The connection group places itself against the right edge.
    ImGui::SameLine();
    draw_connection_buttons(app);
    ImGui::PopStyleVar();

    const float end = ImGui::GetItemRectMax().x - ImGui::GetWindowPos().x;
    if (fit < kTwoRows && end > right + 0.5f) {
        storage->SetFloat(needed_key(fit), end);
        // Past the shortened row at once when it would not fit either.
        if (fit == kWhole && end - saved > right + 0.5f) storage->SetFloat(needed_key(++fit), end - saved);
        ++fit;
        request_redraw(app); // the next frame draws the new fit
    }
    storage->SetInt(fit_key, fit);

    const float rows = two_rows ? 2.0f : 1.0f;
    const float height = rows * kRowHeight + (rows - 1.0f) * style.ItemSpacing.y + 2.0f * kPadding;
    // The bar's window took last frame's height: one more frame at the new one.
    if (height != top_bar_height(app)) request_redraw(app);
    app.top_bar_height = height;
    ImGui::End();
}

} // namespace kestrane
