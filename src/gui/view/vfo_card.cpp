/*
 * Draws the VFO card from top to bottom: two VFO rows, a large frequency readout with clickable
 * digits, a drag knob, the A/B key row and the mode rows. Each part paints onto the window's draw
 * list from the current cursor position. It then either leaves an ImGui item there, or moves the
 * cursor back and reserves its whole area with a Dummy, so the next part starts below it. What is
 * shown is read from app each frame, and each click or drag is passed to an app-layer call. Face
 * ties a font to a size so that a text is measured and drawn with the same metrics.
 */
#include "fonts.h"
#include "gui/app/actions.h"
#include "gui/app/vfo_ops.h"
#include "panel_layout.h"
#include "panels.h"
#include "widgets.h"

#include <imgui.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <string>

namespace kestrane {
namespace {

constexpr Rgb kGreen{0, 230, 118};

// VFO panels.
constexpr Rgb kActiveFill{33, 33, 38};
constexpr Rgb kIdleFill{18, 18, 22};
constexpr Rgb kIdleBorder{45, 45, 50};
constexpr Rgb kLampOff{80, 80, 85};
// The lamp's halo, premultiplied RGBA(0, 99, 47, 40), only ever drawn on the active fill.
constexpr Rgb kLampHalo = premultiplied_over(kActiveFill, 0, 99, 47, 40);
const ImVec2 kPanelMargin{8.0f, 6.0f};
constexpr float kRowGap = 6.0f;

// Frequency display.
constexpr Rgb kDisplayFill{5, 12, 8};
constexpr Rgb kDisplayBorder{40, 40, 45};
constexpr Rgb kDigit{120, 255, 180};
constexpr Rgb kCursorBlink{30, 45, 35};
constexpr Rgb kDisplayLabel{80, 180, 120};
const ImVec2 kDisplayMargin{14.0f, 18.0f};
constexpr float kDigitSize = 36.0f;

// Knob.
const ImVec2 kKnobArea{120.0f, 100.0f};

// A/B row.
constexpr Rgb kKeyGrey{50, 50, 55};
constexpr Rgb kSplitRed{229, 57, 53};
constexpr float kKeyHeight = 22.0f;
constexpr float kKeyGap = 6.0f;

// A baked font drawn at a chosen size: the digit row shrinks to fit a narrow card.
struct Face {
    ImFont* font;
    float size;

    // Uses the current ImGui font when font_at finds none. The size is that font's own size times
    // scale, not `points`.
    static Face at(float points, float scale = 1.0f) {
        ImFont* font = font_at(points);
        if (!font) font = ImGui::GetFont();
        return {font, font->FontSize * scale};
    }
    // No width limit and no wrapping, so the whole text is measured on one line.
    ImVec2 measure(const char* text) const { return font->CalcTextSizeA(size, FLT_MAX, 0.0f, text); }
    void draw(ImDrawList* draw, ImVec2 at, Rgb colour, const char* text) const {
        // Rounds the position to the nearest whole pixel: 10.5 lands on 11 and 10.4 on 10.
        draw->AddText(font, size, ImVec2(std::floor(at.x + 0.5f), std::floor(at.y + 0.5f)), to_u32(colour),
                      text);
    }
};

// Draws one VFO as a single row: a lamp, the name, the frequency and the mode/filter detail on the
// left. On the right is either "actif" or an Activer button that selects this VFO. vfo 0 is A; any
// other value draws B.
void draw_vfo_panel(AppState& app, std::uint8_t vfo) {
    const bool a = vfo == 0;
    // A is active when active_vfo is 0, and B whenever it is not. For active_vfo 1 and vfo 1 both
    // sides are false, so B is active.
    const bool active = (app.radio.active_vfo == 0) == a;
    const std::uint64_t hz = a ? app.radio.vfo[0].hz : app.radio.vfo[1].hz;
    const Mode mode = a ? app.radio.vfo[0].mode : app.radio.vfo[1].mode;
    const unsigned filter = a ? app.radio.vfo[0].filter : app.radio.vfo[1].filter;

    const char* name = a ? "VFO A" : "VFO B";
    const std::string frequency = frequency_display_text(hz) + " MHz";
    const std::string detail = "[" + std::string(mode_text(mode)) + " / FIL" + std::to_string(filter) + "]";
    // The ## suffix keeps the two buttons' IDs apart while both show the same label.
    const char* button_id = a ? "Activer##vfo_a" : "Activer##vfo_b";

    const Face name_face = Face::at(12.0f), frequency_face = Face::at(13.0f), small_face = Face::at(10.0f);
    const ImVec2 name_size = name_face.measure(name);
    const ImVec2 frequency_size = frequency_face.measure(frequency.c_str());
    const ImVec2 detail_size = small_face.measure(detail.c_str());
    const ImVec2 actif_size = small_face.measure("actif");
    const ImVec2 padding = ImGui::GetStyle().FramePadding;
    const ImVec2 button_label = small_face.measure("Activer");
    const ImVec2 button_size(button_label.x + 2.0f * padding.x, button_label.y + 2.0f * padding.y);
    const ImVec2 right_size = active ? actif_size : button_size;
    // The row is as tall as its tallest part and never under 12. With a 16-point button the panel
    // is 16 + 2 × 6 = 28 points high.
    const float row_height = std::max({12.0f, name_size.y, frequency_size.y, detail_size.y, right_size.y});

    const ImVec2 origin = ImGui::GetCursorScreenPos();
    const float width = std::max(ImGui::GetContentRegionAvail().x, 1.0f);
    const ImVec2 end(origin.x + width, origin.y + row_height + 2.0f * kPanelMargin.y);

    ImDrawList* draw = ImGui::GetWindowDrawList();
    draw->AddRectFilled(origin, end, to_u32(active ? kActiveFill : kIdleFill), 4.0f);
    draw->AddRect(origin, end, to_u32(active ? kGreen : kIdleBorder), 4.0f, 0, 1.0f);

    const float middle = origin.y + kPanelMargin.y + row_height * 0.5f;
    const float right = end.x - kPanelMargin.x;
    const float right_left = right - right_size.x;
    float x = origin.x + kPanelMargin.x;

    // The lamp is centred 6 points in; its 12-point slot and one row gap are skipped afterwards.
    const ImVec2 lamp(x + 6.0f, middle);
    if (active) draw->AddCircleFilled(lamp, 5.5f, to_u32(kLampHalo));
    draw->AddCircleFilled(lamp, 3.5f, to_u32(active ? kGreen : kLampOff));
    draw->AddCircle(lamp, 3.5f, to_u32(kOutlineGrey), 0, 1.0f);
    x += 12.0f + kRowGap;

    // In a narrow card the texts give way to the right-aligned part rather than run under it.
    draw->PushClipRect(ImVec2(origin.x, origin.y), ImVec2(std::max(x, right_left - kRowGap), end.y), true);
    // The clip's right edge is never left of x, so a very narrow card gets an empty clip instead
    // of a reversed one.
    name_face.draw(draw, ImVec2(x, middle - name_size.y * 0.5f), active ? kTextWhite : kTextGrey, name);
    x += name_size.x + kRowGap;
    frequency_face.draw(draw, ImVec2(x, middle - frequency_size.y * 0.5f), kTextWhite, frequency.c_str());
    x += frequency_size.x + kRowGap;
    small_face.draw(draw, ImVec2(x, middle - detail_size.y * 0.5f), kTextGrey, detail.c_str());
    draw->PopClipRect();

    if (active) {
        small_face.draw(draw, ImVec2(right_left, middle - actif_size.y * 0.5f), kSignalGreen, "actif");
    } else {
        ImGui::SetCursorScreenPos(ImVec2(right_left, middle - button_size.y * 0.5f));
        // The label is drawn in the same small face its size was measured with.
        ImGui::PushFont(small_face.font);
        if (ImGui::Button(button_id, button_size)) select_vfo(app, vfo);
        ImGui::PopFont();
    }

    // Reserve the panel's whole area in the layout.
    ImGui::SetCursorScreenPos(origin);
    ImGui::Dummy(ImVec2(width, end.y - origin.y));
}

// Draws the active VFO's frequency as large digits, each an invisible button that passes its index
// to click_digit. The digit at the tuning step is highlighted and the step name appears
// underneath. The row shrinks to fit a narrow card.
void draw_frequency_display(AppState& app) {
    const std::string digits = frequency_digits(app.radio.active().hz);
    const auto cursor = cursor_position(app.vfo_step, digits.size());
    // While the display is hovered, the step digit switches every quarter second. It is dark when
    // time × 4 truncates to an even number: at 1.6 s (6) but not at 1.3 s (5).
    const bool blink_dark = app.vfo_hovered && static_cast<long long>(ImGui::GetTime() * 4.0) % 2 == 0;
    const std::string step_text = std::string("TUNING STEP: ") + std::string(step_name(app.vfo_step));
    // Six or more digits get two dots, so 14074000 shows as 14.074.000.
    const bool dotted = digits.size() >= 6;

    // The row: one label per digit, 1 point apart, a "." before the third and the sixth, then " MHz".
    constexpr float kSpacing = 1.0f;
    // Built the same way as the drawing loop below: every glyph plus the unit, with 1 point after
    // each label but the last. Eight digits, two dots and the unit give 10 gaps.
    const auto row_width_at = [&](float scale) {
        const Face digit = Face::at(kDigitSize, scale), unit = Face::at(22.0f, scale);
        const std::size_t labels = digits.size() + (dotted ? 2 : 0) + 1;
        float w = unit.measure(" MHz").x + kSpacing * static_cast<float>(labels - 1);
        for (char c : digits) w += digit.measure(std::string(1, c).c_str()).x;
        if (dotted) w += 2.0f * digit.measure(".").x;
        return w;
    };
    const float available = std::max(ImGui::GetContentRegionAvail().x, 1.0f);
    const float natural = row_width_at(1.0f);
    const float room = available - 2.0f * kDisplayMargin.x;
    // Shrinks only when the row does not fit and there is some room, never below 0.4. A 400-point
    // row in 200 points of room gives 0.5; in 100 points it gives 0.4.
    const float scale = natural > room && room > 0.0f ? std::max(0.4f, room / natural) : 1.0f;

    const Face digit_face = Face::at(kDigitSize, scale), unit_face = Face::at(22.0f, scale);
    const Face step_face = Face::at(11.0f);
    const float row_width = row_width_at(scale);
    const float row_height = digit_face.measure("0").y;
    const ImVec2 unit_size = unit_face.measure(" MHz");
    const ImVec2 step_size = step_face.measure(step_text.c_str());

    const ImVec2 origin = ImGui::GetCursorScreenPos();
    const ImVec2 end(origin.x + available,
                     origin.y + row_height + 4.0f + step_size.y + 2.0f * kDisplayMargin.y);

    ImDrawList* draw = ImGui::GetWindowDrawList();
    draw->AddRectFilled(origin, end, to_u32(kDisplayFill), 6.0f);
    draw->AddRect(origin, end, to_u32(kDisplayBorder), 6.0f, 0, 3.0f);

    // Centres the row, but never closer to the left edge than the margin. With 400 available and a
    // 300-point row, the row starts 50 in.
    const float left = origin.x + std::max(kDisplayMargin.x, std::floor((available - row_width) * 0.5f));
    const float top = origin.y + kDisplayMargin.y;
    float x = left;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        // The dots are drawn but are not clickable.
        if (dotted && (i == 2 || i == 5)) {
            digit_face.draw(draw, ImVec2(x, top), kDigit, ".");
            x += digit_face.measure(".").x + kSpacing;
        }
        const char glyph[2] = {digits[i], '\0'};
        const ImVec2 size = digit_face.measure(glyph);
        ImGui::SetCursorScreenPos(ImVec2(x, top));
        // All digit buttons share one label, so each gets its index as ID.
        ImGui::PushID(static_cast<int>(i));
        // At least 1×1 point, even for a glyph that measures zero.
        if (ImGui::InvisibleButton("##digit", ImVec2(std::max(size.x, 1.0f), std::max(size.y, 1.0f))))
            click_digit(app, i, digits.size());
        ImGui::PopID();
        if (ImGui::IsItemHovered()) ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
        Rgb colour = kDigit;
        // Only the digit at the step cursor changes colour: yellow, or the dark blink colour
        // during its off phase.
        if (cursor == i) colour = blink_dark ? kCursorBlink : kMarkerYellow;
        digit_face.draw(draw, ImVec2(x, top), colour, glyph);
        x += size.x + kSpacing;
    }
    unit_face.draw(draw, ImVec2(x, top + (row_height - unit_size.y) * 0.5f), kDisplayLabel, " MHz");
    step_face.draw(draw, ImVec2(left, top + row_height + 4.0f), kDisplayLabel, step_text.c_str());

    // The digit buttons moved the cursor, so it is put back before the display's whole area is
    // reserved.
    ImGui::SetCursorScreenPos(origin);
    ImGui::Dummy(ImVec2(available, end.y - origin.y));
}

// Draws a 100-point knob centred in a 120×100 invisible button. While the button is held, each
// frame's mouse movement goes to drag_knob.
void draw_knob(AppState& app) {
    const float width = ImGui::GetContentRegionAvail().x;
    // Centred horizontally, but never left of the row's start when the column is narrower than 120
    // points.
    const ImVec2 row = ImGui::GetCursorScreenPos();
    ImGui::SetCursorScreenPos(
        ImVec2(row.x + std::max(0.0f, std::floor((width - kKnobArea.x) * 0.5f)), row.y));
    ImGui::InvisibleButton("##knob", kKnobArea);
    if (ImGui::IsItemHovered() || ImGui::IsItemActive()) ImGui::SetMouseCursor(ImGuiMouseCursor_ResizeAll);
    if (ImGui::IsItemActive()) {
        const ImVec2 delta = ImGui::GetIO().MouseDelta;
        drag_knob(app, delta.x, delta.y);
    }

    const ImVec2 min = ImGui::GetItemRectMin();
    const ImVec2 max = ImGui::GetItemRectMax();
    const ImVec2 c((min.x + max.x) * 0.5f, (min.y + max.y) * 0.5f);
    ImDrawList* draw = ImGui::GetWindowDrawList();
    draw->AddCircleFilled(c, 50.0f, to_u32(Rgb{15, 15, 18}));
    draw->AddCircleFilled(c, 48.0f, to_u32(Rgb{45, 45, 48}));
    draw->AddCircle(c, 44.0f, to_u32(Rgb{30, 30, 35}), 0, 1.5f);
    draw->AddCircle(c, 40.0f, to_u32(Rgb{55, 55, 58}), 0, 1.0f);
    draw->AddCircleFilled(c, 38.0f, to_u32(Rgb{25, 25, 28}));
    // The grip sits 33 points from the centre at knob_angle in radians. Screen y points down, so
    // angle 0 is to the right and growing angles turn clockwise.
    const ImVec2 grip(c.x + 33.0f * std::cos(app.knob_angle), c.y + 33.0f * std::sin(app.knob_angle));
    draw->AddCircleFilled(grip, 7.0f, to_u32(Rgb{10, 10, 12}));
    draw->AddCircle(grip, 7.0f, to_u32(Rgb{85, 85, 90}), 0, 1.5f);
}

void draw_ab_row(AppState& app) {
    // Three equal keys with two gaps: 318 points available gives 102 each, never negative.
    const float width = std::max(0.0f, (ImGui::GetContentRegionAvail().x - 2.0f * kKeyGap) / 3.0f);
    if (coloured_button("A / B", false, kKeyGrey, width, kKeyHeight)) swap_vfo(app);
    ImGui::SameLine(0.0f, kKeyGap);
    if (coloured_button("A = B", false, kKeyGrey, width, kKeyHeight)) equalize_vfo(app);
    ImGui::SameLine(0.0f, kKeyGap);
    // Only SPLIT ever shows as lit, red while app.radio.split is set.
    if (coloured_button("SPLIT", app.radio.split, kSplitRed, width, kKeyHeight)) toggle_split(app);
}

} // namespace

// The call order is the card's top-to-bottom order; each part starts where the previous one left
// the cursor.
void draw_vfo_card(AppState& app) {
    draw_vfo_panel(app, 0);
    add_space(4.0f);
    draw_vfo_panel(app, 1);
    add_space(8.0f);
    draw_frequency_display(app);
    add_space(12.0f);
    draw_knob(app);
    add_space(10.0f);
    ImGui::Separator();
    draw_ab_row(app);
    add_space(8.0f);
    ImGui::Separator();
    draw_mode_rows(app);
}

} // namespace kestrane
