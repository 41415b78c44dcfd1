// Window -> link worker messages. Each variant is written as the CI-V frame(s)
// the codec builds for it.
#pragma once

#include <cstdint>
#include <variant>

namespace kestrane {
namespace cmd {
struct SetFrequency { std::uint64_t hz; bool operator==(const SetFrequency&) const = default; };
// The worker keeps `filter` from the last SetMode it wrote (1 before any) and passes it to the
// codec for each later frame, the PTT off written when the link is lost included.
struct SetMode { std::uint8_t mode; std::uint8_t filter; bool operator==(const SetMode&) const = default; };
// Sets the worker's data flag for the selected VFO; the radio's mode replies, which carry no flag,
// are read with it.
struct SetDataMode { bool on; bool operator==(const SetDataMode&) const = default; };
// Writing it sets the worker's transmitting state, and for kPttPollGuard (500 ms) afterwards `on`,
// not the replies, picks the transmit or receive poll set. At a stop, queued ones are dropped and
// PTT off is written first.
struct SetPtt { bool on; bool operator==(const SetPtt&) const = default; };
// The worker counts 0 as the first VFO and any other value as the second: 2 selects the same VFO
// as 1.
struct SelectVfo { std::uint8_t vfo; bool operator==(const SelectVfo&) const = default; };
// The worker swaps its two per-VFO data flags too.
struct SwapVfo { bool operator==(const SwapVfo&) const = default; };
// The worker copies the selected VFO's data flag onto the other.
struct EqualizeVfo { bool operator==(const EqualizeVfo&) const = default; };
struct SetSplit { bool on; bool operator==(const SetSplit&) const = default; };
// The eleven level commands, this one through SetUsbModLevel less the switches, SetPreamp and
// SetAgc, are built by kLevelCommands as Set{v}, so `level` must stay their first member.
struct SetAfGain { std::uint8_t level; bool operator==(const SetAfGain&) const = default; };
struct SetRfGain { std::uint8_t level; bool operator==(const SetRfGain&) const = default; };
struct SetSquelch { std::uint8_t level; bool operator==(const SetSquelch&) const = default; };
struct SetMicGain { std::uint8_t level; bool operator==(const SetMicGain&) const = default; };
struct SetRfPower { std::uint8_t level; bool operator==(const SetRfPower&) const = default; };
struct SetCompLevel { std::uint8_t level; bool operator==(const SetCompLevel&) const = default; };
struct SetMonitorLevel { std::uint8_t level; bool operator==(const SetMonitorLevel&) const = default; };
struct SetPreamp { std::uint8_t value; bool operator==(const SetPreamp&) const = default; };
struct SetAttenuator { bool on; bool operator==(const SetAttenuator&) const = default; };
struct SetAgc { std::uint8_t value; bool operator==(const SetAgc&) const = default; };
struct SetTuner { bool on; bool operator==(const SetTuner&) const = default; };
struct SetNoiseBlanker { bool on; bool operator==(const SetNoiseBlanker&) const = default; };
struct SetNoiseReduction { bool on; bool operator==(const SetNoiseReduction&) const = default; };
struct SetNbLevel { std::uint8_t level; bool operator==(const SetNbLevel&) const = default; };
struct SetNrLevel { std::uint8_t level; bool operator==(const SetNrLevel&) const = default; };
struct SetScope { bool on; bool operator==(const SetScope&) const = default; };
struct SetPower { bool on; bool operator==(const SetPower&) const = default; };
struct SetUsbAfLevel { std::uint8_t level; bool operator==(const SetUsbAfLevel&) const = default; };
struct SetUsbModLevel { std::uint8_t level; bool operator==(const SetUsbModLevel&) const = default; };
// The VFO not selected, set without selecting it (25 01, 26 01): nothing swaps on the air.
struct SetOtherFrequency { std::uint64_t hz; bool operator==(const SetOtherFrequency&) const = default; };
// The worker sets the non-selected VFO's data flag from `data`.
struct SetOtherMode { std::uint8_t mode; bool data; std::uint8_t filter; bool operator==(const SetOtherMode&) const = default; };
// The scope in centre mode, `span` wide (27 14 then 27 15, half the span as the radio counts it).
struct SetScopeSpan { std::uint32_t span; bool operator==(const SetScopeSpan&) const = default; };
// Reads what the window shows and changes nothing: both VFOs without selecting
// either (25/26 00 the selected one, 01 the other), then the split, levels and switches.
struct ReadState { bool operator==(const ReadState&) const = default; };
// The worker writes no frame for it: a drain returns on it at once, leaving later commands queued,
// and a stop drops it.
struct Disconnect { bool operator==(const Disconnect&) const = default; };
} // namespace cmd

using RadioCommand =
    std::variant<cmd::SetFrequency, cmd::SetMode, cmd::SetDataMode, cmd::SetPtt, cmd::SelectVfo, cmd::SwapVfo,
                 cmd::EqualizeVfo, cmd::SetSplit, cmd::SetAfGain, cmd::SetRfGain, cmd::SetSquelch,
                 cmd::SetMicGain, cmd::SetRfPower, cmd::SetCompLevel, cmd::SetMonitorLevel, cmd::SetPreamp,
                 cmd::SetAttenuator, cmd::SetAgc, cmd::SetTuner, cmd::SetNoiseBlanker, cmd::SetNoiseReduction,
                 cmd::SetNbLevel, cmd::SetNrLevel, cmd::SetScope, cmd::SetPower, cmd::SetUsbAfLevel,
                 cmd::SetUsbModLevel, cmd::SetOtherFrequency, cmd::SetOtherMode, cmd::Disconnect, cmd::SetScopeSpan,
                 cmd::ReadState>;

} // namespace kestrane
