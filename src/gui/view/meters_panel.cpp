/*
 * Draws the metering card. While receiving it shows only the S meter; while transmitting it stacks
 * Po, SWR, ALC and COMP top to bottom with 6 points between them. Each meter is a label-and-value
 * line from label_value_row, then a rounded bar of kMeterSegments segments. Segments with an index
 * below lit_segments' count are lit, and segment_colour gives each segment's colour by index.
 * Everything is drawn straight onto the window's draw list, and each meter then claims its height
 * as one spacer item.
 */
#include "gui/app/meters.h"
#include "panel_layout.h"
#include "panels.h"

#include <string>

namespace kestrane {

namespace {

constexpr float kBarHeight = 14.0f;

void draw_meter(const MeterSpec& meter, std::uint8_t reading) {
    const float width = ImGui::GetContentRegionAvail().x;
    const ImVec2 row = ImGui::GetCursorScreenPos();
    ImDrawList* draw = ImGui::GetWindowDrawList();

    // The bar goes 2 points below whatever height the label row used.
    const float text_height = label_value_row(meter.label, meter_text(meter.kind, reading).c_str(),
                                              meter_text_colour(meter, reading));

    const ImVec2 top_left(row.x, row.y + text_height + 2.0f);
    const ImVec2 bottom_right(top_left.x + width, top_left.y + kBarHeight);
    draw->AddRectFilled(top_left, bottom_right, to_u32({18, 18, 22}), 4.0f);
    draw->AddRect(top_left, bottom_right, to_u32({45, 45, 50}), 4.0f, 0, 1.0f);

    const int lit = lit_segments(meter.full_scale, reading);
    // The kMeterSegments segments share the width less 37.5 points, 1.5 points apart; a width of
    // 37.5 or less leaves the bar empty.
    const float segment = (width - 37.5f) / static_cast<float>(kMeterSegments);
    if (segment > 0.0f) {
        for (int i = 0; i < kMeterSegments; ++i) {
            const float x = top_left.x + 1.5f + static_cast<float>(i) * (segment + 1.5f);
            draw->AddRectFilled(ImVec2(x, top_left.y + 2.0f), ImVec2(x + segment, bottom_right.y - 2.0f),
                                to_u32(segment_colour(i, i < lit)), 1.0f);
        }
    }

    // One item for the whole meter, so the layout moves on below the bar.
    ImGui::Dummy(ImVec2(width, text_height + 2.0f + kBarHeight));
}

} // namespace

void draw_meters_panel(bool transmitting, std::uint8_t s, std::uint8_t po, std::uint8_t swr, std::uint8_t alc,
                       std::uint8_t comp) {
    card_heading("MÉTROLOGIE");
    add_space(6);

    if (!transmitting) {
        draw_meter(meter_spec(MeterKind::S), s);
        return;
    }
    const std::pair<MeterKind, std::uint8_t> transmit_meters[] = {
        {MeterKind::Po, po}, {MeterKind::Swr, swr}, {MeterKind::Alc, alc}, {MeterKind::Comp, comp}};
    bool first = true;
    for (const auto& [kind, reading] : transmit_meters) {
        if (!first) add_space(6);
        first = false;
        draw_meter(meter_spec(kind), reading);
    }
}

} // namespace kestrane
