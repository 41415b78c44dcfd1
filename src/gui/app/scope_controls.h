// What the scope window's controls do: the stream button, the span and palette
// choices, and tuning by a click in the waterfall, over the range the radio shows.
#pragma once

#include "app_state.h"
#include "scope/scope_range.h"

#include <array>
#include <cstdint>
#include <optional>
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
std::string span_text(std::uint64_t span);

// What the span selector shows: the radio's own span (centre mode) or its two
// edges in kHz (fixed mode, "1800-2000 kHz") when the sweeps say, else `span`.
std::string span_selector_text(const ScopeState& scope);

// The span the selector's list marks as chosen: the radio's in centre mode (none
// in fixed mode), else `span`.
std::optional<std::uint32_t> shown_span(const ScopeState& scope);

// A span chosen in the selector: stored, the user action marked, and while
// connected the radio's scope set to centre mode with that span. Until the
// radio's sweeps show it, the display is centred on the frequency with it.
void choose_span(AppState& app, std::uint32_t span);

// The frequencies the scope window shows now.
ScopeRange shown_range(const AppState& app);

// The stream button as drawn: lit "DÉSACTIVER LE FLUX" while enabled, else
// "ACTIVER LE FLUX"; while the link is lost no stream flows, and the button
// waits, unlit and inert, with `enabled` kept for the new link.
struct StreamButton {
    const char* label;
    bool lit;
    bool usable;
};
StreamButton stream_button(const AppState& app);

// "ACTIVER LE FLUX" / "DÉSACTIVER LE FLUX": inverts `enabled`, marks the user
// action, and while connected sends SetScope with the new value.
void toggle_scope_stream(AppState& app);

// A palette entry chosen (the current one too): stored, and the picture redrawn.
void choose_palette(ScopeState& scope, std::uint8_t palette);

// The frequency a click at `x` on an image spanning left..right stands for: the
// centre is `frequency`, the edges frequency -/+ span / 2, rounded to whole kHz;
// a negative result saturates to 0.
std::uint64_t click_frequency(std::uint64_t frequency, std::uint64_t span, float left, float right, float x);

// Tunes to click_frequency over the shown range (its centre and width) through
// set_frequency (which clamps to the radio's range).
void tune_by_click(AppState& app, float left, float right, float x);

} // namespace kestrane
