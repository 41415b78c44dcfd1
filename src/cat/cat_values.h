// The rigctld protocol's values and the panel's: mode names, filters and
// passbands, levels, switches and meters, each in one table with the bit the
// capability block announces it by.
#pragma once

#include "rig_snapshot.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kestrane::cat {

// ---- Modes ----

struct ModeName {
    std::string_view name;
    Mode mode;
    bool data;
    std::uint64_t bit; // the protocol's mode bit
};
// Answers use the first name of a mode; the "-D" forms are accepted for the data
// modes. Exactly the modes `M` accepts: the capability block announces these.
inline constexpr std::array<ModeName, 13> kModeNames{{
    {"LSB", Mode::Lsb, false, 0x8},
    {"USB", Mode::Usb, false, 0x4},
    {"CW", Mode::Cw, false, 0x2},
    {"AM", Mode::Am, false, 0x1},
    {"FM", Mode::Fm, false, 0x20},
    {"PKTLSB", Mode::Lsb, true, 0x400},
    {"PKTUSB", Mode::Usb, true, 0x800},
    {"PKTAM", Mode::Am, true, 0x400000},
    {"PKTFM", Mode::Fm, true, 0x1000},
    {"LSB-D", Mode::Lsb, true, 0x400},
    {"USB-D", Mode::Usb, true, 0x800},
    {"AM-D", Mode::Am, true, 0x400000},
    {"FM-D", Mode::Fm, true, 0x1000},
}};

std::string_view mode_name(Mode mode, bool data);
const ModeName* find_mode(std::string_view name);

// ---- Filters ----

// The passband a filter gives in a mode, in Hz (the radio's factory widths).
int passband_hz(Mode mode, bool data, std::uint8_t filter);
// The filter whose width is nearest the asked passband (0: the normal one).
std::uint8_t filter_for(Mode mode, bool data, long passband);

// ---- Levels and switches ----

// Numbers as the protocol prints them ("%f").
std::string float_text(double value);

// A client's fraction 0..1 as the panel's 0..255, cut down to the step below as
// rigctld does; none outside 0..1.
std::optional<std::uint8_t> fraction_level(double value);
// The panel's 0..255 as the client's fraction.
std::string level_fraction(std::uint8_t level);

// AGC: the panel's 1 FAST, 2 MID, 3 SLOW; the protocol's 2, 5 and 3.
struct AgcValue {
    std::uint8_t ours;
    int theirs;
};
inline constexpr std::array<AgcValue, 3> kAgcValues{{{1, 2}, {2, 5}, {3, 3}}};

// A meter reading in the unit clients expect, by the radio's calibration points.
int strength_db(std::uint8_t meter_s); // -54 = S0, 0 = S9, +60 = full scale
double power_fraction(std::uint8_t meter_po);
double swr_ratio(std::uint8_t meter_swr);
double alc_fraction(std::uint8_t meter_alc);
double comp_db(std::uint8_t meter_comp);
inline constexpr double kFullPowerWatts = 100.0;

struct LevelEntry {
    std::string_view name;
    std::uint64_t bit;
    bool settable; // announced as settable (meters are not)
    // The panel's level it sets; none for a meter or a level not held.
    std::optional<CatLevel> sets;
    // The reply to a read; none: announced (clients read it at open) but not held.
    std::string (*read)(const RigSnapshot&);
};

std::string read_preamp(const RigSnapshot& r);
std::string read_attenuator(const RigSnapshot& r);
std::string read_agc(const RigSnapshot& r);
std::string read_strength(const RigSnapshot& r);

inline constexpr std::array<LevelEntry, 17> kLevels{{
    {"PREAMP", 1ull << 0, true, CatLevel::Preamp, read_preamp},
    {"ATT", 1ull << 1, true, CatLevel::Attenuator, read_attenuator},
    {"AF", 1ull << 3, true, CatLevel::Af, [](const RigSnapshot& r) { return level_fraction(r.af_gain); }},
    {"RF", 1ull << 4, true, CatLevel::Rf, [](const RigSnapshot& r) { return level_fraction(r.rf_gain); }},
    {"SQL", 1ull << 5, true, CatLevel::Squelch,
     [](const RigSnapshot& r) { return level_fraction(r.squelch); }},
    {"NR", 1ull << 8, true, CatLevel::NrLevel,
     [](const RigSnapshot& r) { return level_fraction(r.noise_reduction_level); }},
    {"RFPOWER", 1ull << 12, true, CatLevel::RfPower,
     [](const RigSnapshot& r) { return level_fraction(r.rf_power); }},
    {"MICGAIN", 1ull << 13, true, CatLevel::MicGain,
     [](const RigSnapshot& r) { return level_fraction(r.mic_gain); }},
    // The 4.7 client reads it at open; the panel has no keyer speed.
    {"KEYSPD", 1ull << 14, true, std::nullopt, nullptr},
    {"COMP", 1ull << 16, true, CatLevel::Comp,
     [](const RigSnapshot& r) { return level_fraction(r.comp_level); }},
    {"AGC", 1ull << 17, true, CatLevel::Agc, read_agc},
    {"SWR", 1ull << 28, false, std::nullopt,
     [](const RigSnapshot& r) { return float_text(swr_ratio(r.meter_swr)); }},
    {"ALC", 1ull << 29, false, std::nullopt,
     [](const RigSnapshot& r) { return float_text(alc_fraction(r.meter_alc)); }},
    {"STRENGTH", 1ull << 30, false, std::nullopt, read_strength},
    {"RFPOWER_METER", 1ull << 32, false, std::nullopt,
     [](const RigSnapshot& r) { return float_text(power_fraction(r.meter_po)); }},
    {"COMP_METER", 1ull << 33, false, std::nullopt,
     [](const RigSnapshot& r) { return float_text(comp_db(r.meter_comp)); }},
    {"RFPOWER_METER_WATTS", 1ull << 39, false, std::nullopt,
     [](const RigSnapshot& r) { return float_text(power_fraction(r.meter_po) * kFullPowerWatts); }},
}};

struct FuncEntry {
    std::string_view name;
    std::uint64_t bit;
    std::optional<CatFunc> func; // none: known to clients, not switched by the panel (not announced)
    bool (*read)(const RigSnapshot&);
};
inline constexpr std::array<FuncEntry, 4> kFuncs{{
    {"NB", 1ull << 1, CatFunc::NoiseBlanker, [](const RigSnapshot& r) { return r.noise_blanker; }},
    {"NR", 1ull << 9, CatFunc::NoiseReduction, [](const RigSnapshot& r) { return r.noise_reduction; }},
    {"TUNER", 1ull << 30, CatFunc::Tuner, [](const RigSnapshot& r) { return r.tuner; }},
    {"COMP", 1ull << 2, std::nullopt, nullptr},
}};

const LevelEntry* find_level(std::string_view name);
const FuncEntry* find_func(std::string_view name);

// The client's value of a settable level as the panel's: fractions as 0..255,
// PREAMP 0/1/2, ATT 0/20, AGC by its values; none when out of range.
std::optional<std::uint8_t> level_value(CatLevel level, double value);

} // namespace kestrane::cat
