// The eleven level sliders of "Réglages Gains & Niveaux": which AppState level
// each edits, the command that carries it to the radio, and its colour (red for
// the two transmit-side levels).
#pragma once

#include "app_state.h"
#include "colour.h"

#include <array>
#include <cstdint>
#include <string>

namespace kestrane {

struct LevelControl {
    const char* label;
    std::uint8_t AppState::*level;
    RadioCommand (*command)(std::uint8_t level);
    Colour colour;
};

inline constexpr Colour kReceiveLevelColour{13, 71, 161};
inline constexpr Colour kTransmitLevelColour{183, 28, 28};

inline constexpr std::array<LevelControl, 11> kLevelControls{{
    {"Volume / AF Gain", &AppState::af_gain, [](std::uint8_t v) -> RadioCommand { return cmd::SetAfGain{v}; },
     kReceiveLevelColour},
    {"Gain Réception RF", &AppState::rf_gain,
     [](std::uint8_t v) -> RadioCommand { return cmd::SetRfGain{v}; }, kReceiveLevelColour},
    {"Squelch", &AppState::squelch, [](std::uint8_t v) -> RadioCommand { return cmd::SetSquelch{v}; },
     kReceiveLevelColour},
    {"Niveau Noise Blanker (NB)", &AppState::noise_blanker_level,
     [](std::uint8_t v) -> RadioCommand { return cmd::SetNbLevel{v}; }, kReceiveLevelColour},
    {"Niveau Noise Reduction (NR)", &AppState::noise_reduction_level,
     [](std::uint8_t v) -> RadioCommand { return cmd::SetNrLevel{v}; }, kReceiveLevelColour},
    {"Gain Microphone", &AppState::mic_gain,
     [](std::uint8_t v) -> RadioCommand { return cmd::SetMicGain{v}; }, kReceiveLevelColour},
    {"Niveau Compresseur", &AppState::comp_level,
     [](std::uint8_t v) -> RadioCommand { return cmd::SetCompLevel{v}; }, kReceiveLevelColour},
    {"Niveau Moniteur", &AppState::monitor_level,
     [](std::uint8_t v) -> RadioCommand { return cmd::SetMonitorLevel{v}; }, kReceiveLevelColour},
    {"Puissance Émission RF", &AppState::rf_power,
     [](std::uint8_t v) -> RadioCommand { return cmd::SetRfPower{v}; }, kTransmitLevelColour},
    {"Volume Carte Son USB (RX)", &AppState::usb_rx_level,
     [](std::uint8_t v) -> RadioCommand { return cmd::SetUsbAfLevel{v}; }, kReceiveLevelColour},
    {"Modulation Carte Son USB (TX)", &AppState::usb_tx_level,
     [](std::uint8_t v) -> RadioCommand { return cmd::SetUsbModLevel{v}; }, kTransmitLevelColour},
}};

// The level as a whole percentage, "N %".
std::string level_text(std::uint8_t level);

// The level under the pointer: its place along the track, clamped to the track,
// as 0-255. A track without width reads as 0.
std::uint8_t level_at(float pointer_x, float track_left, float track_width);

// After a slider moved the control's level: mark_user_action, then queue the
// control's command with the new value while connected. Every change is sent.
void level_changed(AppState& app, const LevelControl& control);

// Sets the control's level from outside the slider (same rule as a drag).
void set_level(AppState& app, const LevelControl& control, std::uint8_t level);

} // namespace kestrane
