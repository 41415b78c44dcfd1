#include "civ_codec.h"

#include "radio/frequency_range.h"

#include <algorithm>
#include <type_traits>

namespace kestrane::civ {

namespace {

std::uint8_t bcd_byte(unsigned two_digits) {
    return static_cast<std::uint8_t>(((two_digits / 10) << 4) | (two_digits % 10));
}

unsigned bcd_value(std::uint8_t byte) {
    return (byte >> 4) * 10u + (byte & 0x0Fu);
}

// The level's address, then its value as two BCD bytes.
Bytes level_frame(const LevelCommand& level, std::uint8_t value) {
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
    return on ? 0x01 : 0x00;
}

// Offsets 6 to L-2: the value bytes of a 0x14 or 0x15 reply.
std::span<const std::uint8_t> value_bytes(std::span<const std::uint8_t> frame, std::size_t from) {
    if (frame.size() < from + 1) return {};
    return frame.subspan(from, frame.size() - 1 - from);
}

// The reply of the level whose address the frame carries, its value after the address.
Decoded level_reply(std::span<const std::uint8_t> frame) {
    for (const LevelCommand& level : kLevelCommands) {
        const auto address = level.bytes();
        if (frame.size() > 4 + address.size() &&
            std::equal(address.begin(), address.end(), frame.begin() + 4))
            return RadioEvent{level.event(decode_bcd(value_bytes(frame, 4 + address.size())))};
    }
    return std::monostate{};
}

bool known_mode(std::uint8_t mode) {
    return mode <= 0x03 || mode == 0x05;
}

} // namespace

Bytes build_frame(std::uint8_t command, std::optional<std::uint8_t> subcommand,
                  std::span<const std::uint8_t> data) {
    Bytes frame{kPreamble, kPreamble, kRadioAddress, kControllerAddress, command};
    frame.reserve(7 + data.size());
    if (subcommand) frame.push_back(*subcommand);
    frame.insert(frame.end(), data.begin(), data.end());
    frame.push_back(kEndOfMessage);
    return frame;
}

std::array<std::uint8_t, 5> encode_frequency(std::uint64_t hz) {
    std::array<std::uint8_t, 5> out{};
    for (auto& byte : out) {
        byte = bcd_byte(static_cast<unsigned>(hz % 100));
        hz /= 100;
    }
    return out;
}

std::array<std::uint8_t, 2> encode_level(std::uint8_t value) {
    return {static_cast<std::uint8_t>(value / 100), bcd_byte(value % 100)};
}

std::uint8_t decode_bcd(std::span<const std::uint8_t> bytes) {
    unsigned value = 0;
    for (std::uint8_t b : bytes) {
        value = value * 100 + bcd_value(b);
        if (value > 255) return 255; // saturates; also keeps long runs from overflowing
    }
    return static_cast<std::uint8_t>(value);
}

std::uint64_t decode_frequency(std::span<const std::uint8_t, 5> bytes) {
    std::uint64_t hz = 0;
    for (std::size_t k = bytes.size(); k-- > 0;) hz = hz * 100 + bcd_value(bytes[k]);
    return hz;
}

std::vector<Bytes> command_frames(const RadioCommand& command, std::uint8_t last_filter) {
    return std::visit(
        [last_filter](const auto& c) -> std::vector<Bytes> {
            using T = std::decay_t<decltype(c)>;
            if constexpr (level_slot<T>() < kLevelCommands.size()) {
                return {level_frame(level_of<T>(), c.level)};
            } else if constexpr (std::is_same_v<T, cmd::SetFrequency>) {
                return {build_frame(0x05, std::nullopt, encode_frequency(c.hz))};
            } else if constexpr (std::is_same_v<T, cmd::SetMode>) {
                const std::uint8_t data[] = {c.mode, c.filter};
                return {build_frame(0x06, std::nullopt, data)};
            } else if constexpr (std::is_same_v<T, cmd::SetDataMode>) {
                const std::uint8_t data[] = {on_off(c.on), c.on ? last_filter : std::uint8_t{0x00}};
                return {build_frame(0x1A, 0x06, data)};
            } else if constexpr (std::is_same_v<T, cmd::SetPtt>) {
                return {one_byte(0x1C, 0x00, on_off(c.on))};
            } else if constexpr (std::is_same_v<T, cmd::SelectVfo>) {
                return {build_frame(0x07, c.vfo == 0 ? 0x00 : 0x01)};
            } else if constexpr (std::is_same_v<T, cmd::SwapVfo>) {
                return {build_frame(0x07, 0xB0)};
            } else if constexpr (std::is_same_v<T, cmd::EqualizeVfo>) {
                return {build_frame(0x07, 0xA0)};
            } else if constexpr (std::is_same_v<T, cmd::SetSplit>) {
                return {build_frame(0x0F, on_off(c.on))};
            } else if constexpr (std::is_same_v<T, cmd::SetPreamp>) {
                return {one_byte(0x16, 0x02, c.value)};
            } else if constexpr (std::is_same_v<T, cmd::SetAgc>) {
                return {one_byte(0x16, 0x12, c.value)};
            } else if constexpr (std::is_same_v<T, cmd::SetNoiseBlanker>) {
                return {one_byte(0x16, 0x22, on_off(c.on))};
            } else if constexpr (std::is_same_v<T, cmd::SetNoiseReduction>) {
                return {one_byte(0x16, 0x40, on_off(c.on))};
            } else if constexpr (std::is_same_v<T, cmd::SetAttenuator>) {
                const std::uint8_t data[] = {c.on ? std::uint8_t{0x20} : std::uint8_t{0x00}};
                return {build_frame(0x11, std::nullopt, data)};
            } else if constexpr (std::is_same_v<T, cmd::SetTuner>) {
                return {one_byte(0x1C, 0x01, on_off(c.on))};
            } else if constexpr (std::is_same_v<T, cmd::SetScope>) {
                return {one_byte(0x27, 0x10, on_off(c.on)), one_byte(0x27, 0x11, on_off(c.on))};
            } else if constexpr (std::is_same_v<T, cmd::SetScopeSpan>) {
                // Main scope (00): centre mode, then the span as "±" half of it.
                const std::uint8_t centre_mode[] = {0x00, 0x00};
                std::array<std::uint8_t, 6> span{};
                const auto half = encode_frequency(c.span / 2);
                std::copy(half.begin(), half.end(), span.begin() + 1);
                return {build_frame(0x27, 0x14, centre_mode), build_frame(0x27, 0x15, span)};
            } else if constexpr (std::is_same_v<T, cmd::SetOtherFrequency>) {
                return {build_frame(0x25, 0x01, encode_frequency(c.hz))};
            } else if constexpr (std::is_same_v<T, cmd::SetOtherMode>) {
                const std::uint8_t data[] = {c.mode, on_off(c.data), c.filter};
                return {build_frame(0x26, 0x01, data)};
            } else if constexpr (std::is_same_v<T, cmd::ReadState>) {
                std::vector<Bytes> frames;
                for (const Query* q : {&query::kSelectedFrequency, &query::kSelectedMode,
                                       &query::kOtherFrequency, &query::kOtherMode})
                    frames.emplace_back(q->frame().begin(), q->frame().end());
                for (const Query* q : kSettingQueries)
                    frames.emplace_back(q->frame().begin(), q->frame().end());
                return frames;
            } else if constexpr (std::is_same_v<T, cmd::SetPower>) {
                Bytes frame = build_frame(0x18, on_off(c.on));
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
    return frame.size() >= 6 && (frame[2] == kControllerAddress || frame[2] == kBroadcastAddress) &&
           frame[3] == kRadioAddress;
}

Decoded decode_frame(std::span<const std::uint8_t> frame, bool last_data_flag) {
    if (!is_accepted(frame)) return std::monostate{};
    const std::size_t L = frame.size();
    switch (frame[4]) {
    case 0x27:
        if (L < 9 || frame[5] != 0x00) return std::monostate{};
        return ScopeDivision{frame[7], frame.subspan(9, L > 10 ? L - 10 : 0)};
    case 0x03:
    case 0x00: {
        if (L < 11) return std::monostate{};
        const std::uint64_t hz = decode_frequency(frame.subspan<5, 5>());
        if (!in_frequency_range(hz)) return std::monostate{};
        return RadioEvent{ev::Frequency{hz}};
    }
    case 0x04:
    case 0x01: {
        if (L < 8) return std::monostate{};
        const std::uint8_t mode = frame[5];
        if (!known_mode(mode)) return std::monostate{};
        if (L == 8) return RadioEvent{ev::ModeInfo{mode, frame[6], last_data_flag}};
        return RadioEvent{ev::ModeInfo{mode, frame[7], frame[6] == 0x01}};
    }
    case 0x07:
        if (L < 7) return std::monostate{};
        if (frame[5] == 0x00 || frame[5] == 0x01) return RadioEvent{ev::ActiveVfo{frame[5]}};
        return std::monostate{};
    case 0x25: {
        if (L < 12 || frame[5] > 0x01) return std::monostate{};
        const std::uint64_t hz = decode_frequency(frame.subspan<6, 5>());
        if (!in_frequency_range(hz)) return std::monostate{};
        if (frame[5] == 0x00) return RadioEvent{ev::Frequency{hz}};
        return RadioEvent{ev::OtherFrequency{hz}};
    }
    case 0x26: {
        if (L < 10 || frame[5] > 0x01 || !known_mode(frame[6])) return std::monostate{};
        const bool data = frame[7] == 0x01;
        if (frame[5] == 0x00) return RadioEvent{ev::ModeInfo{frame[6], frame[8], data}};
        return RadioEvent{ev::OtherMode{frame[6], frame[8], data}};
    }
    case 0x0F:
        if (L < 7) return std::monostate{};
        return RadioEvent{ev::Split{frame[5] == 0x01}};
    case 0x15:
        if (L < 8) return std::monostate{};
        return RadioEvent{ev::Meter{frame[5], decode_bcd(value_bytes(frame, 6))}};
    case 0x11:
        if (L < 7) return std::monostate{};
        return RadioEvent{ev::Attenuator{frame[5] == 0x20}};
    case 0x14:
        if (L < 8) return std::monostate{};
        return level_reply(frame);
    case 0x16: {
        // Sub and value both needed: a 7-byte frame would read its own FD as the value.
        if (L < 8) return std::monostate{};
        const std::uint8_t v = frame[6];
        switch (frame[5]) {
        case 0x02:
            return RadioEvent{ev::Preamp{v}};
        case 0x12:
            return RadioEvent{ev::Agc{v}};
        case 0x22:
            return RadioEvent{ev::NoiseBlanker{v == 0x01}};
        case 0x40:
            return RadioEvent{ev::NoiseReduction{v == 0x01}};
        default:
            return std::monostate{};
        }
    }
    case 0x1A:
        if (L < 11) return std::monostate{};
        return level_reply(frame);
    case 0x1C: {
        if (L < 8) return std::monostate{};
        const bool on = frame[6] == 0x01;
        if (frame[5] == 0x00) return RadioEvent{ev::Transmitting{on}};
        if (frame[5] == 0x01) return RadioEvent{ev::Tuner{on}};
        return std::monostate{};
    }
    default:
        return std::monostate{};
    }
}

} // namespace kestrane::civ
