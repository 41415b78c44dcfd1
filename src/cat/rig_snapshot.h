// What the shared CAT port answers from: a copy of the radio state the panel
// holds, published by the window thread, and the sets it sends back there.
#pragma once

#include "radio/mode.h"

#include <array>
#include <cstdint>
#include <optional>
#include <variant>

namespace kestrane {

struct VfoSnapshot {
    std::uint64_t hz = 14074000;
    Mode mode = Mode::Usb;
    std::uint8_t filter = 1;
    bool data = false;
    bool operator==(const VfoSnapshot&) const = default;
};

struct RigSnapshot {
    bool connected = false;
    std::array<VfoSnapshot, 2> vfo{};
    std::uint8_t active_vfo = 0; // 0 = VFO A, 1 = VFO B
    bool split = false;
    bool transmitting = false;

    std::uint8_t af_gain = 60;
    std::uint8_t rf_gain = 255;
    std::uint8_t squelch = 0;
    std::uint8_t mic_gain = 128;
    std::uint8_t rf_power = 255;
    std::uint8_t comp_level = 128;
    std::uint8_t noise_reduction_level = 128;
    std::uint8_t preamp = 0;
    std::uint8_t agc = 2; // 1 FAST, 2 MID, 3 SLOW
    bool attenuator = false;
    bool tuner = false;
    bool noise_blanker = false;
    bool noise_reduction = false;

    std::uint8_t meter_s = 0;
    std::uint8_t meter_po = 0;
    std::uint8_t meter_swr = 0;
    std::uint8_t meter_alc = 0;
    std::uint8_t meter_comp = 0;

    bool operator==(const RigSnapshot&) const = default;
};

// The levels a client may set, each carried to the panel control that owns it.
enum class CatLevel { Af, Rf, Squelch, MicGain, RfPower, Comp, NrLevel, Preamp, Attenuator, Agc };
enum class CatFunc { NoiseBlanker, NoiseReduction, Tuner };

namespace catset {
struct Frequency {
    std::uint8_t vfo;
    std::uint64_t hz;
    bool operator==(const Frequency&) const = default;
};
struct ModeSet {
    std::uint8_t vfo;
    Mode mode;
    bool data;
    std::optional<std::uint8_t> filter; // none: keep the current filter
    bool operator==(const ModeSet&) const = default;
};
struct Vfo {
    std::uint8_t vfo;
    bool operator==(const Vfo&) const = default;
};
struct Split {
    bool on;
    bool operator==(const Split&) const = default;
};
struct Ptt {
    bool on;
    bool operator==(const Ptt&) const = default;
};
struct Level {
    CatLevel level;
    std::uint8_t value;
    bool operator==(const Level&) const = default;
};
struct Func {
    CatFunc func;
    bool on;
    bool operator==(const Func&) const = default;
};
} // namespace catset

using CatSet = std::variant<catset::Frequency, catset::ModeSet, catset::Vfo, catset::Split, catset::Ptt,
                            catset::Level, catset::Func>;

// Reply codes of the protocol (negated Hamlib error numbers).
inline constexpr int kCatOk = 0;
inline constexpr int kCatInvalid = -1;        // bad argument, frequency out of range, bad mode
inline constexpr int kCatNotImplemented = -4; // unknown command
inline constexpr int kCatRejected = -9;       // a key refused because an unkey came with it
inline constexpr int kCatNotAvailable = -11;  // no radio connected

} // namespace kestrane
