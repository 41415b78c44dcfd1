// Link worker -> window messages, one per decoded radio frame (or link loss).
#pragma once

#include "radio/scope_axis.h"

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace kestrane {
namespace ev {
// Every struct here defaults operator==, which compares all of its fields, so two events of one
// type are equal only when each field matches.
struct Frequency { std::uint64_t hz; bool operator==(const Frequency&) const = default; };
// The data flag may come from ReplyIntake's last_data_flag when the reply is the short mode form.
struct ModeInfo {
    std::uint8_t mode;
    std::uint8_t filter;
    bool data;
    bool operator==(const ModeInfo&) const = default;
};
// The VFO not selected, read with 25 01 and 26 01.
struct OtherFrequency { std::uint64_t hz; bool operator==(const OtherFrequency&) const = default; };
// A type of its own rather than a reuse of ModeInfo, so that the variant has distinct alternatives
// and std::get_if can tell the two VFOs apart.
struct OtherMode {
    std::uint8_t mode;
    std::uint8_t filter;
    bool data;
    bool operator==(const OtherMode&) const = default;
};
struct ActiveVfo { std::uint8_t vfo; bool operator==(const ActiveVfo&) const = default; };
struct Split { bool on; bool operator==(const Split&) const = default; };
// id chooses the meter and value is its one-byte reading.
struct Meter { std::uint8_t id; std::uint8_t value; bool operator==(const Meter&) const = default; };
// ReplyIntake copies on into its transmitting flag before it emits this event.
struct Transmitting { bool on; bool operator==(const Transmitting&) const = default; };
// Each level event carries one byte, 0 to 255 by its type.
struct AfGain { std::uint8_t level; bool operator==(const AfGain&) const = default; };
struct RfGain { std::uint8_t level; bool operator==(const RfGain&) const = default; };
struct Squelch { std::uint8_t level; bool operator==(const Squelch&) const = default; };
struct RfPower { std::uint8_t level; bool operator==(const RfPower&) const = default; };
struct MicGain { std::uint8_t level; bool operator==(const MicGain&) const = default; };
struct CompLevel { std::uint8_t level; bool operator==(const CompLevel&) const = default; };
struct MonitorLevel { std::uint8_t level; bool operator==(const MonitorLevel&) const = default; };
struct NbLevel { std::uint8_t level; bool operator==(const NbLevel&) const = default; };
struct NrLevel { std::uint8_t level; bool operator==(const NrLevel&) const = default; };
// Preamp and Agc take the reply byte unchanged from the settings table.
struct Preamp { std::uint8_t value; bool operator==(const Preamp&) const = default; };
struct Agc { std::uint8_t value; bool operator==(const Agc&) const = default; };
struct Attenuator { bool on; bool operator==(const Attenuator&) const = default; };
// Tuner, NoiseBlanker, NoiseReduction and Transmitting are built as on only when the reply byte
// equals the on opcode; any other byte reads as off.
struct Tuner { bool on; bool operator==(const Tuner&) const = default; };
struct NoiseBlanker { bool on; bool operator==(const NoiseBlanker&) const = default; };
struct NoiseReduction { bool on; bool operator==(const NoiseReduction&) const = default; };
// points are the bytes of divisions 02 to 11 in arrival order, and axis is the last decoded
// header, which can come from an earlier sweep.
struct SpectrumLine {
    std::vector<std::uint8_t> points;
    std::optional<ScopeAxis> axis = std::nullopt; // none when the sweep's first division carried no header
    bool operator==(const SpectrumLine&) const = default;
};
struct UsbAfLevel { std::uint8_t level; bool operator==(const UsbAfLevel&) const = default; };
struct UsbModLevel { std::uint8_t level; bool operator==(const UsbModLevel&) const = default; };
struct LinkLost { std::string text; bool operator==(const LinkLost&) const = default; };
} // namespace ev

using RadioEvent =
    std::variant<ev::Frequency, ev::ModeInfo, ev::ActiveVfo, ev::Split, ev::Meter, ev::Transmitting, ev::AfGain,
                 ev::RfGain, ev::Squelch, ev::RfPower, ev::MicGain, ev::CompLevel, ev::MonitorLevel, ev::NbLevel,
                 ev::NrLevel, ev::Preamp, ev::Agc, ev::Attenuator, ev::Tuner, ev::NoiseBlanker,
                 ev::NoiseReduction, ev::SpectrumLine, ev::UsbAfLevel, ev::UsbModLevel, ev::LinkLost,
                 ev::OtherFrequency, ev::OtherMode>;

} // namespace kestrane
