/*
 * Turns radio commands into CI-V frames and turns accepted reply frames into radio events or scope
 * divisions. `command_frames` visits the command variant: level and one-byte setting commands are
 * built from their tables through `level_frame` and `one_byte`, and every other command has its
 * own branch over `build_frame` and the BCD encoders. `decode_frame` checks the addresses, takes
 * the first `kReplies` row whose command byte matches, and refuses a frame shorter than that row
 * before calling the row's decoder. Decoders return monostate on non-BCD digits, unknown codes or
 * out-of-range frequencies. No state is kept between calls; the last filter and data flag come
 * from the caller.
 */
#include "civ_codec.h"

#include "radio/frequency_range.h"
#include "radio/mode.h"

#include <algorithm>
#include <type_traits>

namespace kestrane::civ {

namespace {

// Packs two decimal digits into one byte with the tens in the high nibble, e.g. 47 becomes 0x47;
// callers pass 0..99 (`% 100` or `value % 100`).
std::uint8_t bcd_byte(unsigned two_digits) {
    return static_cast<std::uint8_t>(((two_digits / 10) << 4) | (two_digits % 10));
}

// The inverse of `bcd_byte`: 0x47 gives 4*10+7 = 47. It assumes both nibbles are 0-9, so callers
// check `is_bcd` first.
unsigned bcd_value(std::uint8_t byte) {
    return (byte >> 4) * 10u + (byte & 0x0Fu);
}

// The level's address, then its value as two BCD bytes.
Bytes level_frame(const LevelCommand& level, std::uint8_t value) {
    // `bytes()` starts with the command and sub-command, which go to `build_frame`; any further
    // address bytes from index 2 lead the data. The four-byte buffer holds up to two of them plus
    // the two BCD value bytes. Example: value 128 appends 01 28 before FD.
    const auto address = level.bytes();
    const auto bcd = encode_level(value);
    std::array<std::uint8_t, 4> data{};
    std::size_t size = 0;
    for (std::size_t k = 2; k < address.size(); ++k) data[size++] = address[k];
    data[size++] = bcd[0];
    data[size++] = bcd[1];
    return build_frame(address[0], address[1], std::span<const std::uint8_t>(data.data(), size));
}

Bytes one_byte(std::uint8_t command, std::uint8_t sub, std::uint8_t value) {
    const std::uint8_t data[] = {value};
    return build_frame(command, sub, data);
}

std::uint8_t on_off(bool on) {
    return on ? op::kOn : op::kOff;
}

// Offsets `from` to L-2: the value bytes of a level or meter reply.
std::span<const std::uint8_t> value_bytes(std::span<const std::uint8_t> frame, std::size_t from) {
    // Everything from `from` up to, but not including, the closing FD. Example: a 10-byte frame
    // with `from` 6 gives bytes 6..8. A frame with fewer than `from`+1 bytes gives an empty span.
    if (frame.size() < from + 1) return {};
    return frame.subspan(from, frame.size() - 1 - from);
}

// The reply of the level whose address the frame carries, its value after the address.
Decoded level_reply(std::span<const std::uint8_t> frame, bool) {
    // The first level whose whole address matches the frame from the command byte (offset 4)
    // decides. The size test requires at least one byte, the FD, after the address.
    for (const LevelCommand& level : kLevelCommands) {
        const auto address = level.bytes();
        if (frame.size() > 4 + address.size() &&
            std::equal(address.begin(), address.end(), frame.begin() + 4)) {
            const auto value = decode_bcd(value_bytes(frame, 4 + address.size()));
            if (!value) return std::monostate{};
            return RadioEvent{level.event(*value)};
        }
    }
    return std::monostate{};
}

// The reply of the one-byte setting whose command and sub-command the frame carries.
Decoded setting_reply(std::span<const std::uint8_t> frame, bool) {
    // The command is at 4, the sub-command at 5 and the value at 6. The row minimum of 8 keeps
    // index 6 ahead of the FD. Both the function and transmit rows decode here.
    for (const SettingCommand& setting : kSettingCommands)
        if (frame[4] == setting.command && frame[5] == setting.sub)
            return RadioEvent{setting.event(frame[6])};
    return std::monostate{};
}

Decoded frequency_reply(std::span<const std::uint8_t> frame, bool) {
    // Bytes 5..9 hold the ten digits; the row minimum of 11 leaves byte 10 for FD. An out-of-range
    // frequency yields nothing rather than an event.
    const auto hz = decode_frequency(frame.subspan<5, 5>());
    if (!hz || !in_frequency_range(*hz)) return std::monostate{};
    return RadioEvent{ev::Frequency{*hz}};
}

// The short form (mode, filter) keeps the data flag last commanded.
Decoded mode_reply(std::span<const std::uint8_t> frame, bool last_data_flag) {
    // An 8-byte frame is FE FE E0 94 cmd mode filter FD. A longer one carries the data flag at 6
    // and the filter at 7.
    const std::uint8_t mode = frame[5];
    if (!mode_from_code(mode)) return std::monostate{};
    if (frame.size() == 8) return RadioEvent{ev::ModeInfo{mode, frame[6], last_data_flag}};
    return RadioEvent{ev::ModeInfo{mode, frame[7], frame[6] == op::kOn}};
}

Decoded vfo_reply(std::span<const std::uint8_t> frame, bool) {
    // Only A or B become an event; any other VFO byte yields nothing.
    if (frame[5] == op::vfo::kA || frame[5] == op::vfo::kB) return RadioEvent{ev::ActiveVfo{frame[5]}};
    return std::monostate{};
}

Decoded split_reply(std::span<const std::uint8_t> frame, bool) {
    // Any byte other than `op::kOn` reads as split off.
    return RadioEvent{ev::Split{frame[5] == op::kOn}};
}

Decoded attenuator_reply(std::span<const std::uint8_t> frame, bool) {
    // Only the 20 dB code reads as on; any other byte is off.
    return RadioEvent{ev::Attenuator{frame[5] == op::attenuator::k20dB}};
}

Decoded meter_reply(std::span<const std::uint8_t> frame, bool) {
    // Byte 5 names the meter, and its reading runs from byte 6 to the FD.
    const auto value = decode_bcd(value_bytes(frame, 6));
    if (!value) return std::monostate{};
    return RadioEvent{ev::Meter{frame[5], *value}};
}

// Main scope waveform only; the division number and the count after it are BCD.
Decoded scope_reply(std::span<const std::uint8_t> frame, bool) {
    // The division byte at 7 is checked as BCD, together with the count at 8 when the frame is
    // long enough to hold one; the division is then passed on as received. The waveform runs from
    // byte 9 to the FD: a 9- or 10-byte frame gives an empty span. The span points into `frame`,
    // so it is valid only while that buffer lives.
    const std::size_t L = frame.size();
    if (frame[5] != op::scope::kWaveform) return std::monostate{};
    if (!is_bcd(frame.subspan(7, L > 9 ? 2 : 1))) return std::monostate{};
    return ScopeDivision{frame[7], frame.subspan(9, L > 10 ? L - 10 : 0)};
}

// 25 and 26 name the VFO they read: the selected one, or the other.
Decoded vfo_frequency_reply(std::span<const std::uint8_t> frame, bool) {
    // Byte 5 says which VFO is meant, and the frequency is in bytes 6..10. The row minimum of 12
    // leaves byte 11 for FD.
    const std::uint8_t target = frame[5];
    if (target != op::vfo_target::kSelected && target != op::vfo_target::kUnselected) return std::monostate{};
    const auto hz = decode_frequency(frame.subspan<6, 5>());
    if (!hz || !in_frequency_range(*hz)) return std::monostate{};
    if (target == op::vfo_target::kSelected) return RadioEvent{ev::Frequency{*hz}};
    return RadioEvent{ev::OtherFrequency{*hz}};
}

Decoded vfo_mode_reply(std::span<const std::uint8_t> frame, bool) {
    // Mode at 6, data flag at 7, filter at 8; the row minimum of 10 keeps all three before the FD.
    const std::uint8_t target = frame[5];
    if (target != op::vfo_target::kSelected && target != op::vfo_target::kUnselected) return std::monostate{};
    if (!mode_from_code(frame[6])) return std::monostate{};
    const bool data = frame[7] == op::kOn;
    if (target == op::vfo_target::kSelected) return RadioEvent{ev::ModeInfo{frame[6], frame[8], data}};
    return RadioEvent{ev::OtherMode{frame[6], frame[8], data}};
}

struct Reply {
    std::uint8_t command;
    std::size_t min_size; // whole frame; below it the FD itself would be read as a value
    Decoded (*decode)(std::span<const std::uint8_t> frame, bool last_data_flag);
};

// The reply table: a frame of another command, or shorter than its row, yields nothing.
constexpr Reply kReplies[] = {
    {op::kScope, 9, scope_reply},
    {op::kReadFrequency, 11, frequency_reply},
    {op::kTransceiveFrequency, 11, frequency_reply},
    {op::kReadMode, 8, mode_reply},
    {op::kTransceiveMode, 8, mode_reply},
    {op::kVfo, 7, vfo_reply},
    {op::kVfoFrequency, 12, vfo_frequency_reply},
    {op::kVfoMode, 10, vfo_mode_reply},
    {op::kSplit, 7, split_reply},
    {op::kMeter, 8, meter_reply},
    {op::kAttenuator, 7, attenuator_reply},
    {op::kLevel, 8, level_reply},
    {op::kExtended, 11, level_reply},
    {op::kFunction, 8, setting_reply},
    {op::kTransmit, 8, setting_reply},
};

} // namespace

// Lays out FE FE, radio address, controller address, command, the optional sub-command, the data
// and then FD. The reserve covers the five header bytes, the sub-command and FD. Example:
// `build_frame(op::kSplit, op::kOn)` is 7 bytes.
Bytes build_frame(std::uint8_t command, std::optional<std::uint8_t> subcommand,
                  std::span<const std::uint8_t> data) {
    Bytes frame{kPreamble, kPreamble, kRadioAddress, kControllerAddress, command};
    frame.reserve(7 + data.size());
    if (subcommand) frame.push_back(*subcommand);
    frame.insert(frame.end(), data.begin(), data.end());
    frame.push_back(kEndOfMessage);
    return frame;
}

// Least significant pair first: 14,074,000 Hz gives 00 40 07 14 00. Digits beyond ten are dropped.
std::array<std::uint8_t, 5> encode_frequency(std::uint64_t hz) {
    std::array<std::uint8_t, 5> out{};
    for (auto& byte : out) {
        byte = bcd_byte(static_cast<unsigned>(hz % 100));
        hz /= 100;
    }
    return out;
}

// 255 gives 02 55; `value / 100` is at most 2, so the first byte is already its own BCD.
std::array<std::uint8_t, 2> encode_level(std::uint8_t value) {
    return {static_cast<std::uint8_t>(value / 100), bcd_byte(value % 100)};
}

// An empty span counts as BCD.
bool is_bcd(std::span<const std::uint8_t> bytes) {
    return std::all_of(bytes.begin(), bytes.end(),
                       [](std::uint8_t b) { return (b >> 4) <= 9 && (b & 0x0Fu) <= 9; });
}

// Most significant pair first: 01 28 gives 1, then 128; 02 99 gives 299, which returns 255.
std::optional<std::uint8_t> decode_bcd(std::span<const std::uint8_t> bytes) {
    if (!is_bcd(bytes)) return std::nullopt;
    unsigned value = 0;
    for (std::uint8_t b : bytes) {
        value = value * 100 + bcd_value(b);
        if (value > 255) return 255; // saturates; also keeps long runs from overflowing
    }
    return static_cast<std::uint8_t>(value);
}

std::optional<std::uint64_t> decode_frequency(std::span<const std::uint8_t, 5> bytes) {
    if (!is_bcd(bytes)) return std::nullopt;
    std::uint64_t hz = 0;
    // Counts `k` from 4 down to 0, so the last byte is the most significant pair; the inverse of
    // `encode_frequency`.
    for (std::size_t k = bytes.size(); k-- > 0;) hz = hz * 100 + bcd_value(bytes[k]);
    return hz;
}

std::vector<Bytes> command_frames(const RadioCommand& command, std::uint8_t last_filter) {
    return std::visit(
        [last_filter](const auto& c) -> std::vector<Bytes> {
            using T = std::decay_t<decltype(c)>;
            // A type found in the level or setting table is built from its row. Every other type
            // has its own branch, and the final `static_assert` stops the build if a command type
            // reaches the end unhandled.
            if constexpr (level_slot<T>() < kLevelCommands.size()) {
                return {level_frame(level_of<T>(), c.level)};
            } else if constexpr (setting_slot<T>() < kSettingCommands.size()) {
                const SettingCommand& setting = setting_of<T>();
                return {one_byte(setting.command, setting.sub, setting_value(c))};
            } else if constexpr (std::is_same_v<T, cmd::SetFrequency>) {
                return {build_frame(op::kSetFrequency, std::nullopt, encode_frequency(c.hz))};
            } else if constexpr (std::is_same_v<T, cmd::SetMode>) {
                const std::uint8_t data[] = {c.mode, c.filter};
                return {build_frame(op::kSetMode, std::nullopt, data)};
            } else if constexpr (std::is_same_v<T, cmd::SetDataMode>) {
                // Turning data on repeats `last_filter`, the filter of the last SetMode; turning
                // it off sends `op::kOff` in the filter byte.
                const std::uint8_t data[] = {on_off(c.on), c.on ? last_filter : op::kOff};
                return {build_frame(op::kExtended, op::extended::kDataMode, data)};
            } else if constexpr (std::is_same_v<T, cmd::SelectVfo>) {
                return {build_frame(op::kVfo, c.vfo == 0 ? op::vfo::kA : op::vfo::kB)};
            } else if constexpr (std::is_same_v<T, cmd::SwapVfo>) {
                return {build_frame(op::kVfo, op::vfo::kExchange)};
            } else if constexpr (std::is_same_v<T, cmd::EqualizeVfo>) {
                return {build_frame(op::kVfo, op::vfo::kEqualize)};
            } else if constexpr (std::is_same_v<T, cmd::SetSplit>) {
                return {build_frame(op::kSplit, on_off(c.on))};
            } else if constexpr (std::is_same_v<T, cmd::SetAttenuator>) {
                const std::uint8_t data[] = {c.on ? op::attenuator::k20dB : op::attenuator::kOff};
                return {build_frame(op::kAttenuator, std::nullopt, data)};
            } else if constexpr (std::is_same_v<T, cmd::SetScope>) {
                return {one_byte(op::kScope, op::scope::kOnOff, on_off(c.on)),
                        one_byte(op::kScope, op::scope::kOutput, on_off(c.on))};
            } else if constexpr (std::is_same_v<T, cmd::SetScopeSpan>) {
                // Main scope: centre mode, then the span as "±" half of it.
                const std::uint8_t centre_mode[] = {op::scope::kMain, op::scope::kCentre};
                // The main-scope byte comes first, then five frequency bytes for half the span.
                // Example: span 100,000 gives 50,000, encoded as 00 00 05 00 00. An odd span loses
                // 1 Hz to the division.
                std::array<std::uint8_t, 6> span{op::scope::kMain};
                const auto half = encode_frequency(c.span / 2);
                std::copy(half.begin(), half.end(), span.begin() + 1);
                return {build_frame(op::kScope, op::scope::kCentreFixed, centre_mode),
                        build_frame(op::kScope, op::scope::kSpan, span)};
            } else if constexpr (std::is_same_v<T, cmd::SetOtherFrequency>) {
                return {build_frame(op::kVfoFrequency, op::vfo_target::kUnselected, encode_frequency(c.hz))};
            } else if constexpr (std::is_same_v<T, cmd::SetOtherMode>) {
                const std::uint8_t data[] = {c.mode, on_off(c.data), c.filter};
                return {build_frame(op::kVfoMode, op::vfo_target::kUnselected, data)};
            } else if constexpr (std::is_same_v<T, cmd::ReadState>) {
                std::vector<Bytes> frames;
                for (const Query* q : {&query::kSelectedFrequency, &query::kSelectedMode,
                                       &query::kOtherFrequency, &query::kOtherMode})
                    frames.emplace_back(q->frame().begin(), q->frame().end());
                for (const Query* q : kSettingQueries)
                    frames.emplace_back(q->frame().begin(), q->frame().end());
                return frames;
            } else if constexpr (std::is_same_v<T, cmd::SetPower>) {
                // Here the on/off byte is the sub-command, so the frame has no data.
                Bytes frame = build_frame(op::kPower, on_off(c.on));
                // The wake-up run goes in the same write as the frame.
                if (c.on) frame.insert(frame.begin(), kWakeUpPreambleLength, kPreamble);
                return {std::move(frame)};
            } else {
                static_assert(std::is_same_v<T, cmd::Disconnect>);
                return {};
            }
        },
        command);
}

bool is_accepted(std::span<const std::uint8_t> frame) {
    // Replies travel the other way from `build_frame`: the destination at 2 is the controller or
    // broadcast, and the source at 3 is the radio. The size test makes indices up to 5 readable
    // for the decoders.
    return frame.size() >= 6 && (frame[2] == kControllerAddress || frame[2] == kBroadcastAddress) &&
           frame[3] == kRadioAddress;
}

Decoded decode_frame(std::span<const std::uint8_t> frame, bool last_data_flag) {
    if (!is_accepted(frame)) return std::monostate{};
    // The first row with a matching command byte decides. A frame shorter than that row returns a
    // default `Decoded`, which is monostate, without reaching the decoder.
    for (const Reply& reply : kReplies)
        if (frame[4] == reply.command)
            return frame.size() < reply.min_size ? Decoded{} : reply.decode(frame, last_data_flag);
    return std::monostate{};
}

} // namespace kestrane::civ
