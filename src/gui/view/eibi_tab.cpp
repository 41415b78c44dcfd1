// The EIBI tab: the download control, the search field and the result rows.
#include "fonts.h"
#include "gui/app/actions.h"
#include "gui/app/eibi_download_job.h"
#include "gui/app/frequency_text.h"
#include "panel_layout.h"
#include "panels.h"

#include <imgui.h>
#include <imgui_stdlib.h>

#include <cmath>
#include <optional>

namespace kestrane {
namespace {

constexpr float kSearchWidth = 120.0f;
constexpr float kProgressWidth = 150.0f;
constexpr float kSpinnerRadius = 7.0f;
constexpr Rgb kSpinnerColour{100, 200, 255};
constexpr std::uint8_t kHoverAlpha = 12;

// A turning arc while the job runs.
void spinner() {
    const float size = ImGui::GetFrameHeight();
    const ImVec2 at = ImGui::GetCursorScreenPos();
    ImGui::Dummy(ImVec2(size, size));
    const ImVec2 centre(at.x + size * 0.5f, at.y + size * 0.5f);
    const float start = static_cast<float>(ImGui::GetTime()) * 6.0f;
    ImDrawList* draw = ImGui::GetWindowDrawList();
    draw->PathArcTo(centre, kSpinnerRadius, start, start + 4.5f, 24);
    draw->PathStroke(to_u32(kSpinnerColour), 0, 2.0f);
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

} // namespace

void draw_eibi_tab(AppState& app) {
    ImGui::PushID("eibi");
    download_line(app);
    search_line(app);

    // go_to re-queries the list being drawn: it runs once the rows are done.
    std::optional<std::uint64_t> chosen;
    const ImU32 hover = to_u32(premultiplied_over(kCardFill, 61, 61, 61, kHoverAlpha));
    ImFont* small = font_at(11);
    for (std::size_t i = 0; i < app.eibi_results.size(); ++i) {
        const EibiStation& station = app.eibi_results[i];
        ImGui::PushID(static_cast<int>(i));
        const std::string label = padded_mhz(station.frequency, 6) + "  ";
        const ImVec2 at = ImGui::GetCursorScreenPos();
        const float width = std::fmax(ImGui::GetContentRegionAvail().x, 1.0f);
        const float height = ImGui::GetTextLineHeight();
        if (ImGui::InvisibleButton("row", ImVec2(width, height))) chosen = station.frequency;
        ImDrawList* draw = ImGui::GetWindowDrawList();
        if (ImGui::IsItemHovered()) draw->AddRectFilled(at, ImVec2(at.x + width, at.y + height), hover);
        const ImU32 text = ImGui::GetColorU32(ImGuiCol_Text);
        draw->AddText(at, text, label.c_str());
        const float name_x = at.x + ImGui::CalcTextSize(label.c_str()).x;
        const std::string name = display_text(station.station);
        draw->PushClipRect(at, ImVec2(at.x + width, at.y + height), true);
        draw->AddText(small, small->FontSize, ImVec2(name_x, at.y + (height - small->FontSize) * 0.5f), text,
                      name.c_str());
        draw->PopClipRect();
        ImGui::PopID();
    }
    if (chosen) go_to(app, *chosen, Mode::Am);
    ImGui::PopID();
}

} // namespace kestrane
