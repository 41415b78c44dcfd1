#include "widgets.h"

#include "fonts.h"
#include "gui/app/app_state.h"
#include "panel_layout.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>

namespace kestrane {
namespace {

constexpr float kRounding = 8.0f;
constexpr float kBorder = 1.5f;
constexpr Rgb kBorderColour{50, 50, 55};
// Until a card has been measured once.
constexpr float kFirstHeight = 40.0f;

// A card is a child window as tall as its content was on the last frame (child
// windows cannot size themselves to content in this ImGui), so the widgets in it
// see the card's width and separators stop at its edges. That height is kept in
// the parent window's storage, under a key derived from the child's own id, so
// the end of a block finds it again from the child window alone.

ImGuiID height_key(ImGuiID child_id) {
    return ImHashStr("##block_height", 0, child_id);
}

constexpr ImGuiWindowFlags kBlockFlags =
    ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoScrollWithMouse | ImGuiWindowFlags_NoSavedSettings;

void begin_block(const char* id, bool framed) {
    const float width = ImGui::CalcItemWidth();
    const float height = ImGui::GetStateStorage()->GetFloat(height_key(ImGui::GetID(id)), kFirstHeight);
    const float padding = framed ? kCardPadding : 0.0f;

    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(padding, padding));
    if (framed) {
        ImGui::PushStyleVar(ImGuiStyleVar_ChildRounding, kRounding);
        ImGui::PushStyleVar(ImGuiStyleVar_ChildBorderSize, kBorder);
        ImGui::PushStyleColor(ImGuiCol_ChildBg, to_vec4(kCardFill));
        ImGui::PushStyleColor(ImGuiCol_Border, to_vec4(kBorderColour));
    }
    const ImGuiWindowFlags flags =
        kBlockFlags | (framed ? ImGuiWindowFlags_AlwaysUseWindowPadding : ImGuiWindowFlags_NoBackground);
    ImGui::BeginChild(id, ImVec2(width, height), framed, flags);
    // The child took its frame from the style at Begin; its content gets the usual style.
    ImGui::PopStyleColor(framed ? 2 : 0);
    ImGui::PopStyleVar(framed ? 3 : 1);
}

void end_block(AppState& app) {
    const ImGuiWindow* window = ImGui::GetCurrentWindow();
    if (!(window->Flags & ImGuiWindowFlags_ChildWindow)) return; // no block open
    std::optional<float> height;
    if (!window->SkipItems) {
        const float content = window->DC.CursorMaxPos.y - window->DC.CursorStartPos.y;
        height = std::ceil(std::max(content, 0.0f) + 2.0f * window->WindowPadding.y);
        if (std::fabs(*height - window->Size.y) > 0.5f) app.card_resized = true;
    }
    const ImGuiID key = height_key(window->ChildId);
    ImGui::EndChild();
    // Back in the parent, whose storage the block's height was read from.
    if (height) ImGui::GetStateStorage()->SetFloat(key, *height);
}

} // namespace

void begin_card(const char* id) {
    begin_block(id, true);
}
float card_height(const char* id) {
    return ImGui::GetStateStorage()->GetFloat(height_key(ImGui::GetID(id)), kFirstHeight);
}
void end_card(AppState& app) {
    end_block(app);
}

void begin_bare_block(const char* id) {
    begin_block(id, false);
}
void end_bare_block(AppState& app) {
    end_block(app);
}

void card_heading(const char* text, Rgb colour) {
    FontScope font(13, true);
    coloured_text(colour, text);
}

bool take_card_resized(AppState& app) {
    return std::exchange(app.card_resized, false);
}

} // namespace kestrane
