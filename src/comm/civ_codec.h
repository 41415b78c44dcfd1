// CI-V frame codec for the IC-7300 (address 0x94, controller 0xE0): frame
// building, BCD numbers, the polling frames and the reply table. No I/O.
#pragma once

#include "level_commands.h"
#include "radio/civ_frame.h"
#include "radio/civ_opcodes.h"
#include "radio_command.h"
#include "radio_event.h"
#include "setting_commands.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <span>
#include <variant>
#include <vector>

namespace kestrane::civ {

using Bytes = std::vector<std::uint8_t>;

// Bytes one read takes off a CI-V line, at either end (controller or radio);
// more waits for the next read.
inline constexpr std::size_t kLineReadChunk = 1024;

// A fixed polling frame, stored whole (6, 7 or 9 bytes).
struct Query {
    std::array<std::uint8_t, 9> bytes{};
    std::size_t size = 0;
    constexpr std::span<const std::uint8_t> frame() const { return {bytes.data(), size}; }
};

constexpr Query make_query(std::span<const std::uint8_t> body) {
    Query q;
    q.bytes[q.size++] = kPreamble;
    q.bytes[q.size++] = kPreamble;
    q.bytes[q.size++] = kRadioAddress;
    q.bytes[q.size++] = kControllerAddress;
    for (std::uint8_t b : body) q.bytes[q.size++] = b;
    q.bytes[q.size++] = kEndOfMessage;
    return q;
}

constexpr Query make_query(std::initializer_list<std::uint8_t> body) {
    return make_query(std::span<const std::uint8_t>(body.begin(), body.size()));
}

// A level's query is its address alone.
template <class Set> constexpr Query level_query() {
    return make_query(level_of<Set>().bytes());
}

// A one-byte setting's query is its command and sub-command alone.
template <class Set> constexpr Query setting_query() {
    return make_query(setting_of<Set>().bytes());
}

// The polling queries and the reads of both VFOs.
namespace query {
inline constexpr Query kSMeter = make_query({op::kMeter, op::meter::kS});
inline constexpr Query kTransmitState = setting_query<cmd::SetPtt>();
inline constexpr Query kFrequency = make_query({op::kReadFrequency});
inline constexpr Query kMode = make_query({op::kReadMode});
inline constexpr Query kVfo = make_query({op::kVfo});
inline constexpr Query kSplit = make_query({op::kSplit});
inline constexpr Query kAfGain = level_query<cmd::SetAfGain>();
inline constexpr Query kRfGain = level_query<cmd::SetRfGain>();
inline constexpr Query kSquelch = level_query<cmd::SetSquelch>();
inline constexpr Query kRfPower = level_query<cmd::SetRfPower>();
inline constexpr Query kMicGain = level_query<cmd::SetMicGain>();
inline constexpr Query kCompLevel = level_query<cmd::SetCompLevel>();
inline constexpr Query kMonitorLevel = level_query<cmd::SetMonitorLevel>();
inline constexpr Query kPreamp = setting_query<cmd::SetPreamp>();
inline constexpr Query kAttenuator = make_query({op::kAttenuator});
inline constexpr Query kAgc = setting_query<cmd::SetAgc>();
inline constexpr Query kTuner = setting_query<cmd::SetTuner>();
inline constexpr Query kUsbAfLevel = level_query<cmd::SetUsbAfLevel>();
inline constexpr Query kUsbModLevel = level_query<cmd::SetUsbModLevel>();
inline constexpr Query kNoiseBlanker = setting_query<cmd::SetNoiseBlanker>();
inline constexpr Query kNoiseReduction = setting_query<cmd::SetNoiseReduction>();
inline constexpr Query kNbLevel = level_query<cmd::SetNbLevel>();
inline constexpr Query kNrLevel = level_query<cmd::SetNrLevel>();
inline constexpr Query kPoMeter = make_query({op::kMeter, op::meter::kPo});
inline constexpr Query kSwrMeter = make_query({op::kMeter, op::meter::kSwr});
inline constexpr Query kAlcMeter = make_query({op::kMeter, op::meter::kAlc});
inline constexpr Query kCompMeter = make_query({op::kMeter, op::meter::kComp});
// The two VFOs, neither selected by the read: 00 is the selected one, 01 the other.
inline constexpr Query kSelectedFrequency = make_query({op::kVfoFrequency, op::vfo_target::kSelected});
inline constexpr Query kSelectedMode = make_query({op::kVfoMode, op::vfo_target::kSelected});
inline constexpr Query kOtherFrequency = make_query({op::kVfoFrequency, op::vfo_target::kUnselected});
inline constexpr Query kOtherMode = make_query({op::kVfoMode, op::vfo_target::kUnselected});
} // namespace query

// The settings besides the VFOs that the panel shows, in polling order.
inline constexpr std::array<const Query*, 18> kSettingQueries = {
    &query::kSplit,      &query::kAfGain,      &query::kRfGain,       &query::kSquelch,
    &query::kRfPower,    &query::kMicGain,     &query::kCompLevel,    &query::kMonitorLevel,
    &query::kPreamp,     &query::kAttenuator,  &query::kAgc,          &query::kTuner,
    &query::kUsbAfLevel, &query::kUsbModLevel, &query::kNoiseBlanker, &query::kNoiseReduction,
    &query::kNbLevel,    &query::kNrLevel,
};

// Bytes 0xFE written before SetPower on to wake the radio.
inline constexpr std::size_t kWakeUpPreambleLength = 150;

Bytes build_frame(std::uint8_t command, std::optional<std::uint8_t> subcommand,
                  std::span<const std::uint8_t> data = {});
std::array<std::uint8_t, 5> encode_frequency(std::uint64_t hz);
std::array<std::uint8_t, 2> encode_level(std::uint8_t value);

// Whether every digit of `bytes` is 0-9: a frame with any other in a number is refused.
bool is_bcd(std::span<const std::uint8_t> bytes);
// A level or meter reading (0000-0255, saturating at 255), most significant pair
// first; none when a digit is not BCD.
std::optional<std::uint8_t> decode_bcd(std::span<const std::uint8_t> bytes);
// Ten digits, least significant pair first; none when a digit is not BCD.
std::optional<std::uint64_t> decode_frequency(std::span<const std::uint8_t, 5> bytes);

// The frames written for one command, in order (SetScope and SetScopeSpan give two, ReadState its
// 22 reads, Disconnect none;
// SetDataMode on needs the filter of the last SetMode written in the connection).
std::vector<Bytes> command_frames(const RadioCommand& command, std::uint8_t last_filter);

// A frame from the first FE to the FD inclusive that the controller accepts:
// at least 6 bytes, destination E0 or 00, source 94.
bool is_accepted(std::span<const std::uint8_t> frame);

// A scope waveform division handed to the sweep assembly.
struct ScopeDivision {
    std::uint8_t division;
    std::span<const std::uint8_t> data;
};

using Decoded = std::variant<std::monostate, RadioEvent, ScopeDivision>;

// Applies the reply table to one accepted frame.
Decoded decode_frame(std::span<const std::uint8_t> frame, bool last_data_flag);

} // namespace kestrane::civ
