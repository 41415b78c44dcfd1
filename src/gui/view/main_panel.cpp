#include "gui/app/actions.h"
#include "gui/app/utc_clock.h"
#include "panel_layout.h"
#include "panels.h"
#include "widgets.h"

#include <imgui.h>

#include <algorithm>
#include <chrono>
#include <cmath>

namespace kestrane {
namespace {

constexpr const char* kMainPanelWindow = "##main_panel";
constexpr float kPadding = 10.0f;
constexpr float kCardGap = 10.0f;
// What the two gaps between the three columns take from the width.
constexpr float kGutters = 52.0f;
constexpr Rgb kGainsAccent{13, 71, 161};
constexpr float kGainsButtonHeight = 26.0f;

void card_gap() {
    add_space(kCardGap);
}

void left_column(AppState& app) {
    begin_card("vfo_card");
    draw_vfo_card(app);
    // Over the card or any of its parts, and not under a tool window.
    app.vfo_hovered = ImGui::IsWindowHovered(ImGuiHoveredFlags_ChildWindows |
                                             ImGuiHoveredFlags_AllowWhenBlockedByActiveItem);
    end_card(app);
    card_gap();
    begin_bare_block("tx_row");
    draw_tx_controls(app);
    end_bare_block(app);
}

void middle_column(AppState& app) {
    begin_card("receive_card");
    draw_receive_card(app);
    end_card(app);
    card_gap();
    begin_card("meters_card");
    draw_meters_panel(app.radio.transmitting, app.radio.meter_s, app.radio.meter_po, app.radio.meter_swr,
                      app.radio.meter_alc, app.radio.meter_comp);
    end_card(app);
    card_gap();
    begin_card("gains_card");
    if (coloured_button("REGLAGES GAINS & PUISSANCE", app.show_gains_window, kGainsAccent,
                        ImGui::GetContentRegionAvail().x, kGainsButtonHeight))
        app.show_gains_window = !app.show_gains_window;
    end_card(app);
}

// The list card may reach down to the stations card as it was last drawn, the
// stations card to the panel's foot.
void right_column(AppState& app) {
    const UtcTime utc = utc_time(std::chrono::system_clock::now());
    const float foot = ImGui::GetWindowHeight() - kPadding;
    const float list_room = foot - ImGui::GetCursorPosY() - kCardGap - card_height("stations_card");
    begin_card("list_card");
    draw_list_card(app, utc, list_room);
    end_card(app);
    card_gap();
    begin_card("stations_card");
    draw_stations_card(app, utc.hour, utc.minute);
    end_card(app);
}

using Column = void (*)(AppState&);
constexpr Column kColumns[] = {left_column, middle_column, right_column};

} // namespace

void draw_main_panel(AppState& app) {
    const ImGuiViewport* viewport = ImGui::GetMainViewport();
    const float top = top_bar_height(app);
    // A scroll area: the columns scroll together when the window is too short.
    ImGuiWindowFlags flags = ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize |
                             ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoMove |
                             ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoBringToFrontOnFocus;
    // The wheel over the VFO card tunes; it must not scroll the panel as well.
    if (app.vfo_hovered) flags |= ImGuiWindowFlags_NoScrollWithMouse;
    // No fill of its own: the window clears to the panel colour, which saves a full-window
    // pass of the software renderer on every frame.
    flags |= ImGuiWindowFlags_NoBackground;
    begin_tiled_window(
        kMainPanelWindow, ImVec2(viewport->Pos.x, viewport->Pos.y + top),
        ImVec2(viewport->Size.x, std::max(viewport->Size.y - top - status_line_height(), 1.0f)),
        ImVec2(kPadding, kPadding), flags, nullptr);

    const float avail = ImGui::GetContentRegionAvail().x;
    const float width = std::max(std::floor((avail - kGutters) / 3.0f), 1.0f);
    const float gap = std::max((avail - 3.0f * width) / 2.0f, 0.0f);
    const ImVec2 start = ImGui::GetCursorScreenPos();
    float bottom = start.y;
    for (std::size_t i = 0; i < std::size(kColumns); ++i) {
        ImGui::SetCursorScreenPos(ImVec2(start.x + static_cast<float>(i) * (width + gap), start.y));
        ImGui::BeginGroup();
        ImGui::PushItemWidth(width);
        ImGui::PushID(static_cast<int>(i));
        kColumns[i](app);
        ImGui::PopID();
        ImGui::PopItemWidth();
        ImGui::EndGroup();
        bottom = std::max(bottom, ImGui::GetItemRectMax().y);
    }

    // Separators down the middle of the two gaps, as tall as the tallest column.
    ImDrawList* draw = ImGui::GetWindowDrawList();
    const ImU32 line = ImGui::GetColorU32(ImGuiCol_Separator);
    for (int i = 1; i < 3; ++i) {
        const float x = std::floor(start.x + i * (width + gap) - gap * 0.5f) + 0.5f;
        draw->AddLine(ImVec2(x, start.y), ImVec2(x, bottom), line, 1.0f);
    }
    ImGui::SetCursorScreenPos(ImVec2(start.x, bottom));
    ImGui::Dummy(ImVec2(0.0f, 0.0f));
    ImGui::End();
    // A card took a new height: one more frame shows it settled.
    if (take_card_resized(app)) request_redraw(app);
}

} // namespace kestrane
