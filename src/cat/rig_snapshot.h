// What the shared CAT port answers from: a copy of the radio state the panel
// holds, published by the window thread, and the sets it sends back there.
#pragma once

#include "radio/mode.h"
#include "radio/radio_state.h"

#include <cstdint>
#include <optional>
#include <variant>

namespace kestrane {

// The panel's radio state as published, and whether a radio is connected.
struct RigSnapshot : RadioState {
    bool connected = false;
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
