// The eleven level sliders of "Réglages Gains & Niveaux": which AppState level
// each edits, the command that carries it to the radio (from the codec's level
// table), and its colour (red for the two transmit-side levels).
#pragma once

#include "app_state.h"
#include "colour.h"
#include "comm/level_commands.h"

#include <array>
#include <cstdint>
#include <string>

namespace kestrane {

struct LevelControl {
    const char* label;
    std::uint8_t RadioState::*level;
    RadioCommand (*command)(std::uint8_t level);
    Colour colour;
};

inline constexpr Colour kReceiveLevelColour{13, 71, 161};
inline constexpr Colour kTransmitLevelColour{183, 28, 28};

inline constexpr std::array<LevelControl, 11> kLevelControls{{
    {"Volume / AF Gain", &RadioState::af_gain, civ::level_of<cmd::SetAfGain>().command, kReceiveLevelColour},
    {"Gain Réception RF", &RadioState::rf_gain, civ::level_of<cmd::SetRfGain>().command, kReceiveLevelColour},
    {"Squelch", &RadioState::squelch, civ::level_of<cmd::SetSquelch>().command, kReceiveLevelColour},
    {"Niveau Noise Blanker (NB)", &RadioState::noise_blanker_level, civ::level_of<cmd::SetNbLevel>().command,
     kReceiveLevelColour},
    {"Niveau Noise Reduction (NR)", &RadioState::noise_reduction_level,
     civ::level_of<cmd::SetNrLevel>().command, kReceiveLevelColour},
    {"Gain Microphone", &RadioState::mic_gain, civ::level_of<cmd::SetMicGain>().command, kReceiveLevelColour},
    {"Niveau Compresseur", &RadioState::comp_level, civ::level_of<cmd::SetCompLevel>().command,
     kReceiveLevelColour},
    {"Niveau Moniteur", &RadioState::monitor_level, civ::level_of<cmd::SetMonitorLevel>().command,
     kReceiveLevelColour},
    {"Puissance Émission RF", &RadioState::rf_power, civ::level_of<cmd::SetRfPower>().command,
     kTransmitLevelColour},
    {"Volume Carte Son USB (RX)", &RadioState::usb_rx_level, civ::level_of<cmd::SetUsbAfLevel>().command,
     kReceiveLevelColour},
    {"Modulation Carte Son USB (TX)", &RadioState::usb_tx_level, civ::level_of<cmd::SetUsbModLevel>().command,
     kTransmitLevelColour},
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
