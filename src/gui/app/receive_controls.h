// The mode buttons of the VFO card and the "FILTRES & RÉCEPTION" controls.
// Each click: change AppState, mark_user_action, and only while connected queue
// its commands in order. A selector click sends again even when the value is
// already set, so the operator can resynchronise the radio.
#pragma once

#include "app_state.h"
#include "colour.h"

#include <array>
#include <cstdint>

namespace kestrane {

struct ModeButton {
    const char* label;
    Mode mode;
};

inline constexpr Colour kModeColour{33, 150, 243};
inline constexpr Colour kDataColour{0, 150, 136};
inline constexpr const char* kDataLabel = "DATA (D)";

// Two rows of three: "LSB", "USB", "CW", then "AM", "FM" and "DATA (D)".
inline constexpr std::array<ModeButton, 5> kModeButtons{{
    {"LSB", Mode::Lsb},
    {"USB", Mode::Usb},
    {"CW", Mode::Cw},
    {"AM", Mode::Am},
    {"FM", Mode::Fm},
}};

// Mode into the active VFO; SetMode (mode, filter), SetDataMode.
// Refused while transmitting, as is the data flag's toggle.
void set_mode(AppState& app, Mode mode);
// Inverts the data flag of the active VFO; SetDataMode (new value).
void toggle_data_mode(AppState& app);
// Filter into the active VFO; SetMode (mode, filter), SetDataMode.
void set_filter(AppState& app, std::uint8_t filter);
void set_preamp(AppState& app, std::uint8_t value);
void set_agc(AppState& app, std::uint8_t value);

struct SelectorChoice {
    const char* label;
    std::uint8_t value;
};

struct SelectorRow {
    const char* label;
    std::array<SelectorChoice, 3> choices;
    std::uint8_t (*value)(const AppState&); // a choice is shown selected while this equals its value
    void (*select)(AppState&, std::uint8_t);
    Colour colour;
};

inline constexpr std::array<SelectorRow, 3> kSelectorRows{{
    {"Filtre:",
     {{{"FIL1", 1}, {"FIL2", 2}, {"FIL3", 3}}},
     [](const AppState& app) { return app.radio.active().filter; },
     set_filter,
     {124, 77, 255}},
    {"P.AMP:",
     {{{"OFF", 0}, {"AMP1", 1}, {"AMP2", 2}}},
     [](const AppState& app) { return app.radio.preamp; },
     set_preamp,
     {255, 87, 34}},
    {"AGC:",
     {{{"FAST", 1}, {"MID", 2}, {"SLOW", 3}}},
     [](const AppState& app) { return app.radio.agc; },
     set_agc,
     {76, 175, 80}},
}};

struct SwitchControl {
    const char* label;
    bool RadioState::*field;
    RadioCommand (*command)(bool on);
    Colour colour;
};

// Two rows of two: the noise switches, then attenuator and tuner.
inline constexpr std::array<SwitchControl, 4> kSwitches{{
    {"NOISE BLANKER",
     &RadioState::noise_blanker,
     [](bool on) -> RadioCommand { return cmd::SetNoiseBlanker{on}; },
     {0, 150, 136}},
    {"NOISE REDUCTION",
     &RadioState::noise_reduction,
     [](bool on) -> RadioCommand { return cmd::SetNoiseReduction{on}; },
     {0, 150, 136}},
    {"ATT 20dB",
     &RadioState::attenuator,
     [](bool on) -> RadioCommand { return cmd::SetAttenuator{on}; },
     {233, 30, 99}},
    {"TUNER INT.",
     &RadioState::tuner,
     [](bool on) -> RadioCommand { return cmd::SetTuner{on}; },
     {255, 193, 7}},
}};

// Inverts the switch's field and sends the new value.
void toggle_switch(AppState& app, const SwitchControl& control);
// Sets the switch's field and sends it, even when already so.
void set_switch(AppState& app, const SwitchControl& control, bool on);

} // namespace kestrane
