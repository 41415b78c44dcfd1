// What the scope window's controls do: the stream button, the span and palette
// choices, and tuning by a click in the waterfall.
#pragma once

#include "app_state.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace kestrane {

struct SpanChoice {
    std::string_view label;
    std::uint32_t span; // full width of the radio's scope display, Hz
};

inline constexpr std::array<SpanChoice, 8> kSpanChoices = {{
    {"±2.5 kHz", 5000},
    {"±5.0 kHz", 10000},
    {"±10 kHz", 20000},
    {"±25 kHz", 50000},
    {"±50 kHz", 100000},
    {"±100 kHz", 200000},
    {"±250 kHz", 500000},
    {"±500 kHz", 1000000},
}};

// The span selector's closed text: "±", half the span in kHz in its shortest
// decimal form, " kHz" (5 000 -> "±2.5 kHz", 10 000 -> "±5 kHz").
std::string span_text(std::uint32_t span);

// "ACTIVER LE FLUX" / "DÉSACTIVER LE FLUX": inverts `enabled`, marks the user
// action, and while connected sends SetScope with the new value.
void toggle_scope_stream(AppState& app);

// A palette entry chosen (the current one too): stored, and the picture redrawn.
void choose_palette(ScopeState& scope, std::uint8_t palette);

// The frequency a click at `x` on an image spanning left..right stands for: the
// centre is `frequency`, the edges frequency -/+ span / 2, rounded to whole kHz;
// a negative result saturates to 0.
std::uint64_t click_frequency(std::uint64_t frequency, std::uint32_t span, float left, float right, float x);

// Tunes to click_frequency through set_frequency (which clamps to the radio's range).
void tune_by_click(AppState& app, float left, float right, float x);

} // namespace kestrane
