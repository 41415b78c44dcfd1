// The simulated IC-7300 at CI-V address 0x94: its state, its answers to the
// controller's frames and its front-panel changes. No I/O: the caller writes
// what these functions return to the port.
#pragma once

#include "radio/frequency_range.h"
#include "radio/levels.h"
#include "sim_filter_width.h"
#include "sim_frame_reader.h"
#include "sim_menu.h"
#include "sim_scope.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace kestrane::sim {

using Bytes = std::vector<std::uint8_t>;

struct Vfo {
    std::uint64_t hz = 0;
    std::uint8_t mode = 0x01; // CI-V mode code
    std::uint8_t filter = 1;  // FIL1..FIL3
    bool data = false;
};

// The levels (0-255), in the order `state` prints them: the eleven a
// controller of this project sets, then the others controllers read.
using radio::kLevelCount;
using radio::Level;

struct RadioState {
    std::array<Vfo, 2> vfo{Vfo{14074000, 0x01, 1, false}, Vfo{7100000, 0x00, 1, false}};
    std::uint8_t active = 0; // 0 = VFO A, 1 = VFO B
    bool split = false;
    bool ptt = false;
    bool memory_mode = false; // 08 enters it, a bare 07 (VFO mode) leaves it
    // CW pitch 128 is 600 Hz, key speed 85 is 20 WPM.
    std::array<std::uint8_t, kLevelCount> levels{128, 255, 0,   128, 128, 128, 128, 128, 128, 128,
                                                 128, 128, 128, 128, 85,  128, 64,  128, 128};
    std::uint8_t preamp = 1; // 0 off, 1 P.AMP1, 2 P.AMP2
    std::uint8_t agc = 2;    // 1 FAST, 2 MID, 3 SLOW
    std::uint8_t nb = 0;
    std::uint8_t nr = 0;
    bool att = false;
    std::uint8_t tuner = 0;                // 0 off, 1 on (a "tune" request also leaves it on)
    bool scope_on = false;                 // 27 10
    bool scope_out = false;                // 27 11: waveform output over CI-V
    bool scope_fixed = false;              // 27 14: centre mode (the default) or fixed
    std::uint32_t scope_half_span = 25000; // 27 15: the centre mode's "±" span
    // The fixed mode's edges: those of the real radio's capture.
    std::uint64_t scope_fixed_low = 1800000;
    std::uint64_t scope_fixed_high = 2000000;
    bool powered = true;
    // The other one-byte functions of command 16.
    std::uint8_t anf = 0;                           // 16 41 auto notch
    std::uint8_t tone = 0;                          // 16 42 repeater tone
    std::uint8_t tsql = 0;                          // 16 43 tone squelch
    std::uint8_t compressor = 0;                    // 16 44 speech compressor
    std::uint8_t monitor = 0;                       // 16 45
    std::uint8_t vox = 0;                           // 16 46
    std::uint8_t break_in = 0;                      // 16 47: 0 off, 1 semi, 2 full
    std::uint8_t mn = 0;                            // 16 48 manual notch
    std::uint8_t lock = 0;                          // 16 50 dial lock
    std::array<std::uint8_t, 3> agc_time{3, 8, 12}; // 1A 04 per AGC speed (FAST, MID, SLOW), 0-13
    bool xfc = false;                               // 1C 03: listening on the transmit frequency
    std::int16_t rit_hz = 0;                        // 21 00, -9999..9999
    bool rit = false;                               // 21 01
    bool delta_tx = false;                          // 21 02
    FilterWidths widths = default_filter_widths();
    MenuValues menu = default_menu_values();
};

struct Sim {
    RadioState state;
    bool echo = false;
    bool transceive = true;
    // Two answers the real radio does not give, for controllers built on them:
    // a bare 07 answered with the selected VFO (the radio takes it as "VFO mode"), and
    // 04 replies and 01 broadcasts with the data flag between mode and filter
    // (the radio sends mode and filter only; 26 and 1A 06 carry the flag).
    bool vfo_read = false;
    bool mode_with_data = false;
    // The transmit state read (1C 00) answers "receiving" whatever the PTT: a
    // controller sees what a poll written just before its key reports after it.
    bool stale_ptt = false;
    // Every meter reads the same at each poll: a radio whose readings do not change.
    bool still = false;
    std::mt19937 rng{7300};
    double s_meter = 70.0; // slow random walk behind the S-meter
};

inline constexpr std::uint64_t kMinHz = kMinFrequency;
inline constexpr std::uint64_t kMaxHz = kMaxFrequency;

std::uint8_t level(const RadioState& state, Level which);

// The level a `state` key names (af, rf, ... usb_mod; rf_power for power).
std::optional<Level> level_named(std::string_view key);

// FE bytes a wake-up run needs before 18 01 at this baud rate (150 at 115200).
std::size_t wake_up_preamble(unsigned baud);

// Handles one frame from the controller; returns the bytes the radio writes
// back: its echo when echo is on, then its reply (FB, FA or the data asked
// for). Powered off it answers nothing until a wake-up run and 18 01.
Bytes on_frame(Sim& sim, const ReceivedFrame& frame, unsigned baud);

// The passband of a VFO's filter in hertz, as the radio shows it.
unsigned passband_hz(const RadioState& state, const Vfo& vfo);

// Front-panel changes of the active VFO; each returns its transceive
// broadcast (FE FE 00 94 00 ... / 01 ...) when transceive is on and the radio is powered.
Bytes tune(Sim& sim, std::uint64_t hz);
Bytes set_front_mode(Sim& sim, std::uint8_t mode, std::optional<std::uint8_t> filter);
// A/B on the front panel: selects VFO `vfo` and broadcasts its frequency and mode.
Bytes select_front_vfo(Sim& sim, std::uint8_t vfo);

// "state key=value ..." on one line, without the newline.
std::string state_line(const RadioState& state);

// Scope waveform frames flow while both scope switches are on.
bool scope_streaming(const RadioState& state);

// What the scope shows now: centre mode around the operating frequency, or the
// fixed edges (out of range while the frequency lies outside them).
ScopeView scope_view(const RadioState& state);

std::optional<std::uint8_t> mode_code(std::string_view name);
std::string_view mode_name(std::uint8_t code);

} // namespace kestrane::sim
