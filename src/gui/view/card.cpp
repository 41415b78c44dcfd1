#include "widgets.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace kestrane {
namespace {

constexpr float kPadding = 12.0f;
constexpr float kRounding = 8.0f;
constexpr float kBorder = 1.5f;
constexpr Rgb kFill{28, 28, 33};
constexpr Rgb kBorderColour{50, 50, 55};
// Until a card has been measured once.
constexpr float kFirstHeight = 40.0f;

// A card is a child window as tall as its content was on the last frame (child
// windows cannot size themselves to content in this ImGui), so the widgets in it
// see the card's width and separators stop at its edges.
struct OpenBlock {
    ImGuiStorage* storage;
    ImGuiID key;
    float padding;
};
std::vector<OpenBlock> open_blocks;
bool resized = false;

constexpr ImGuiWindowFlags kBlockFlags =
    ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoScrollWithMouse | ImGuiWindowFlags_NoSavedSettings;

void begin_block(const char* id, bool framed) {
    const float width = ImGui::CalcItemWidth();
    ImGuiStorage* storage = ImGui::GetStateStorage();
    ImGui::PushID(id);
    const ImGuiID key = ImGui::GetID("##block_height");
    ImGui::PopID();
    const float height = storage->GetFloat(key, kFirstHeight);
    const float padding = framed ? kPadding : 0.0f;

    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(padding, padding));
    if (framed) {
        ImGui::PushStyleVar(ImGuiStyleVar_ChildRounding, kRounding);
        ImGui::PushStyleVar(ImGuiStyleVar_ChildBorderSize, kBorder);
        ImGui::PushStyleColor(ImGuiCol_ChildBg, to_vec4(kFill));
        ImGui::PushStyleColor(ImGuiCol_Border, to_vec4(kBorderColour));
    }
    const ImGuiWindowFlags flags =
        kBlockFlags | (framed ? ImGuiWindowFlags_AlwaysUseWindowPadding : ImGuiWindowFlags_NoBackground);
    ImGui::BeginChild(id, ImVec2(width, height), framed, flags);
    // The child took its frame from the style at Begin; its content gets the usual style.
    ImGui::PopStyleColor(framed ? 2 : 0);
    ImGui::PopStyleVar(framed ? 3 : 1);
    open_blocks.push_back({storage, key, padding});
}

void end_block() {
    if (open_blocks.empty()) return;
    const OpenBlock block = open_blocks.back();
    open_blocks.pop_back();
    const ImGuiWindow* window = ImGui::GetCurrentWindow();
    if (!window->SkipItems) {
        const float content = window->DC.CursorMaxPos.y - window->DC.CursorStartPos.y;
        const float height = std::ceil(std::max(content, 0.0f) + 2.0f * block.padding);
        if (std::fabs(height - window->Size.y) > 0.5f) resized = true;
        block.storage->SetFloat(block.key, height);
    }
    ImGui::EndChild();
}

} // namespace

void begin_card(const char* id) {
    begin_block(id, true);
}
void end_card() {
    end_block();
}

void begin_bare_block(const char* id) {
    begin_block(id, false);
}
void end_bare_block() {
    end_block();
}

bool take_card_resized() {
    const bool was = resized;
    resized = false;
    return was;
}

} // namespace kestrane
