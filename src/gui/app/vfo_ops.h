// The VFO card's operations: the A/B row, the knob, the digit clicks and the
// texts the card shows for a frequency and a step.
#pragma once

#include "app_state.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kestrane {

struct NamedStep {
    std::uint64_t hz;
    std::string_view name;
};

// The steps the arrow keys walk, smallest first; any other step shows as "Custom".
inline constexpr std::array<NamedStep, 7> kNamedSteps = {{
    {1, "1 Hz"},
    {10, "10 Hz"},
    {100, "100 Hz"},
    {1000, "1 kHz"},
    {10000, "10 kHz"},
    {100000, "100 kHz"},
    {1000000, "1 MHz"},
}};

inline constexpr std::size_t kDisplayDigits = 8;
inline constexpr float kKnobPointsPerStep = 5.0f;
inline constexpr float kKnobRadiansPerPoint = 0.05f;

std::string_view step_name(std::uint64_t step);

// The frequency in decimal, zero-padded to at least 8 digits: 7 074 000 -> "07074000".
std::string frequency_digits(std::uint64_t hz);
// The digits with a "." before the third and the sixth: 14 074 000 -> "14.074.000".
std::string frequency_display_text(std::uint64_t hz);

// Place value of a digit position (0 = leftmost) in a row of `digit_count` digits.
std::uint64_t digit_step(std::size_t position, std::size_t digit_count = kDisplayDigits);
// The digit under the step cursor: digit_count - 1 - round(log10(step)); none when
// the step has no digit in the row (0, or above the leftmost place).
std::optional<std::size_t> cursor_position(std::uint64_t step, std::size_t digit_count = kDisplayDigits);
// A click on a digit makes its place value the step.
void click_digit(AppState& app, std::size_t position, std::size_t digit_count = kDisplayDigits);

// frequency + n x step, saturated, for set_frequency to clamp.
std::int64_t offset_frequency(std::uint64_t hz, std::int64_t n, std::uint64_t step);

// These three are refused while transmitting (refuse_while_transmitting).
// "A / B": the other VFO becomes active; SelectVfo with it.
void swap_vfo(AppState& app);
// "A = B": the active VFO is copied onto the other; EqualizeVfo.
void equalize_vfo(AppState& app);
// "SPLIT": inverts split_active; SetSplit.
void toggle_split(AppState& app);
// Split on or off (a CAT client's set); SetSplit, sent even when already so.
void set_split(AppState& app, bool on);

// One frame of knob dragging by (dx, dy) points: right or up turns up; every 5
// points of accumulated drag is one step.
void drag_knob(AppState& app, float dx, float dy);

} // namespace kestrane
