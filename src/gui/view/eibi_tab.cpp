// The EIBI tab: the download control, the search field and the result rows,
// which scroll below the field.
#include "fonts.h"
#include "gui/app/actions.h"
#include "gui/app/broadcast_text.h"
#include "gui/app/eibi_download_job.h"
#include "gui/app/frequency_text.h"
#include "panel_layout.h"
#include "panels.h"
#include "widgets.h"

#include <imgui.h>
#include <imgui_stdlib.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kestrane {
namespace {

constexpr float kSearchWidth = 120.0f;
constexpr float kProgressWidth = 150.0f;
constexpr float kSpinnerRadius = 7.0f;
constexpr std::uint8_t kHoverAlpha = 12;
// The rows' least height when the window leaves them less.
constexpr float kRowsMinHeight = 150.0f;

// A turning arc while the job runs.
void spinner() {
    const float size = ImGui::GetFrameHeight();
    const ImVec2 at = ImGui::GetCursorScreenPos();
    ImGui::Dummy(ImVec2(size, size));
    const ImVec2 centre(at.x + size * 0.5f, at.y + size * 0.5f);
    const float start = static_cast<float>(ImGui::GetTime()) * 6.0f;
    ImDrawList* draw = ImGui::GetWindowDrawList();
    draw->PathArcTo(centre, kSpinnerRadius, start, start + 4.5f, 24);
    draw->PathStroke(to_u32(kCardHeadingColour), 0, 2.0f);
}

std::string kibibytes(std::uint64_t bytes) {
    return std::to_string((bytes + 512) / 1024);
}

// The bytes received against the announced length, or alone when none was given.
void progress(const EibiJob& job) {
    const std::uint64_t received = job.received.load();
    const std::uint64_t announced = job.announced.load();
    if (received == 0) return;
    next_in_row(ImGui::GetStyle().ItemSpacing.x);
    if (announced > 0) {
        const std::string overlay = kibibytes(received) + " / " + kibibytes(announced) + " Ko";
        const float fraction = std::fmin(static_cast<float>(received) / static_cast<float>(announced), 1.0f);
        ImGui::ProgressBar(fraction, ImVec2(kProgressWidth, 0.0f), overlay.c_str());
    } else {
        ImGui::AlignTextToFramePadding();
        ImGui::TextUnformatted((kibibytes(received) + " Ko reçus").c_str());
    }
}

// The button, or the spinner and the progress while a job runs; the button comes
// back when it ends, for another try or a newer schedule.
void download_line(AppState& app) {
    if (!eibi_download_running(app)) {
        if (ImGui::Button(display_text("📥 Télécharger").c_str())) start_eibi_download(app);
        return;
    }
    spinner();
    progress(*app.eibi_job);
}

bool enter_pressed() {
    return ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Enter), false) ||
           ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_KeyPadEnter), false);
}

// The search runs on "🔍" or when Enter leaves the field; typing alone does not search.
void search_line(AppState& app) {
    ImGui::SetNextItemWidth(kSearchWidth);
    ImGui::InputTextWithHint("##eibi_search", "Fréq / Station", &app.eibi_search);
    const bool entered = ImGui::IsItemDeactivated() && enter_pressed();
    next_in_row(ImGui::GetStyle().ItemSpacing.x);
    const bool clicked = ImGui::Button(display_text("🔍").c_str());
    if (entered || clicked) requery_eibi_lists(app);
}

// One row a broadcast: the frequency, "●" when on the air, the station, and
// when, in what and for where it broadcasts at the right. The frequency of a
// clicked row.
std::optional<std::uint64_t> draw_rows(const std::vector<EibiStation>& stations, UtcTime utc) {
    std::optional<std::uint64_t> chosen;
    const ImU32 hover = to_u32(premultiplied_over(kCardFill, 61, 61, 61, kHoverAlpha));
    const ImU32 text = ImGui::GetColorU32(ImGuiCol_Text);
    const float gap = ImGui::GetStyle().ItemSpacing.x;
    ImFont* small = font_at(11);
    ImFont* smaller = font_at(10);
    const std::string on_air_mark = display_text("●");
    const std::string off_air_mark = display_text("○");
    for (std::size_t i = 0; i < stations.size(); ++i) {
        const EibiStation& station = stations[i];
        ImGui::PushID(static_cast<int>(i));
        const bool on_air = is_on_air(station.time, utc.hour, utc.minute);
        const std::string label = padded_mhz(station.frequency, 6) + " ";
        const ImVec2 at = ImGui::GetCursorScreenPos();
        const float width = std::fmax(ImGui::GetContentRegionAvail().x, 1.0f);
        const float height = ImGui::GetTextLineHeight();
        const ImVec2 end(at.x + width, at.y + height);
        if (ImGui::InvisibleButton("row", ImVec2(width, height))) chosen = station.frequency;
        ImDrawList* draw = ImGui::GetWindowDrawList();
        if (ImGui::IsItemHovered()) draw->AddRectFilled(at, end, hover);
        draw->PushClipRect(at, end, true);
        draw->AddText(at, text, label.c_str());
        float x = at.x + ImGui::CalcTextSize(label.c_str()).x;
        const std::string& mark = on_air ? on_air_mark : off_air_mark;
        const float small_y = at.y + (height - smaller->FontSize) * 0.5f;
        draw->AddText(smaller, smaller->FontSize, ImVec2(x, small_y),
                      to_u32(on_air ? kSignalGreen : kTextGrey), mark.c_str());
        x += smaller->CalcTextSizeA(smaller->FontSize, FLT_MAX, 0.0f, mark.c_str()).x + gap;

        const std::string when = display_text(broadcast_text(station));
        const float when_width = smaller->CalcTextSizeA(smaller->FontSize, FLT_MAX, 0.0f, when.c_str()).x;
        const float when_x = std::fmax(end.x - when_width - gap, x);
        draw->AddText(smaller, smaller->FontSize, ImVec2(when_x, small_y),
                      on_air ? to_u32(kSignalGreen) : to_u32(kTextGrey), when.c_str());
        // The name gives way to the broadcast's text.
        draw->PushClipRect(at, ImVec2(std::fmax(when_x - gap, x), end.y), true);
        const std::string name = display_text(station.station);
        draw->AddText(small, small->FontSize, ImVec2(x, at.y + (height - small->FontSize) * 0.5f), text,
                      name.c_str());
        draw->PopClipRect();
        draw->PopClipRect();
        ImGui::PopID();
    }
    return chosen;
}

} // namespace

void draw_eibi_tab(AppState& app, UtcTime utc, float rows_bottom) {
    ImGui::PushID("eibi");
    download_line(app);
    search_line(app);

    // As tall as the rows were on the last frame, down to rows_bottom; then it scrolls.
    ImGuiStorage* storage = ImGui::GetStateStorage();
    const ImGuiID height_key = ImGui::GetID("rows_height");
    const float room = std::fmax(rows_bottom - ImGui::GetCursorPosY(), kRowsMinHeight);
    const float height = std::clamp(storage->GetFloat(height_key, room), 1.0f, room);
    std::optional<std::uint64_t> chosen;
    if (ImGui::BeginChild("rows", ImVec2(0.0f, height), false)) {
        chosen = draw_rows(app.eibi_results, utc);
        storage->SetFloat(height_key, ImGui::GetCursorPosY() - ImGui::GetStyle().ItemSpacing.y);
    }
    ImGui::EndChild();
    // go_to re-queries the list just drawn: only now.
    if (chosen) go_to(app, *chosen, Mode::Am);
    ImGui::PopID();
}

} // namespace kestrane
