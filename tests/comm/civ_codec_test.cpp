/*
 * Tests the CI-V codec end to end. It checks that frames are built as FE FE 94 E0, command,
 * optional sub-command, data and FD. It checks that frequencies and levels are packed as BCD, and
 * that commands expand into their frame sequences. It checks that replies from 94 decode into
 * radio events, scope divisions or std::monostate when refused. Bytes are compared as text from
 * hex(), so a failure prints the whole frame.
 */
#include "comm/civ_codec.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <optional>
#include <string>
#include <vector>

namespace kestrane {
namespace {

using civ::Bytes;

// Each byte becomes two upper-case hex digits and a space, and the last space is dropped: {0x02,
// 0x55} gives "02 55", and an empty span gives "".
std::string hex(std::span<const std::uint8_t> bytes) {
    std::string out;
    char buf[4];
    for (std::uint8_t b : bytes) {
        // "%02X " writes three characters plus the terminator, exactly filling buf.
        std::snprintf(buf, sizeof buf, "%02X ", b);
        out += buf;
    }
    // Only trimmed when something was written, so empty input stays empty.
    if (!out.empty()) out.pop_back();
    return out;
}

// build_frame puts the preamble and the 94/E0 addresses ahead of the command.
TEST(CivCodec, BuildFrame) {
    const std::uint8_t level[] = {0x02, 0x55};
    EXPECT_EQ(hex(civ::build_frame(0x14, 0x01, level)), "FE FE 94 E0 14 01 02 55 FD");
    const std::uint8_t att[] = {0x20};
    // A nullopt sub-command adds no byte: the data follows the command directly.
    EXPECT_EQ(hex(civ::build_frame(0x11, std::nullopt, att)), "FE FE 94 E0 11 20 FD");
    // With the data left out too, the frame is just the header, command and FD.
    EXPECT_EQ(hex(civ::build_frame(0x03, std::nullopt)), "FE FE 94 E0 03 FD");
}

// Frequencies are five bytes of packed BCD, least significant pair first: 14074000 as ten digits
// 0014074000 is read in pairs from the right as 00 40 07 14 00.
TEST(CivCodec, EncodeFrequency) {
    struct Case {
        std::uint64_t hz;
        const char* bytes;
    };
    const Case cases[] = {
        {14074000, "00 40 07 14 00"},   {7100000, "00 00 10 07 00"},     {50313000, "00 30 31 50 00"},
        {30000, "00 00 03 00 00"},      {74800000, "00 00 80 74 00"},    {0, "00 00 00 00 00"},
        {9999999999, "99 99 99 99 99"}, {12345678901, "01 89 67 45 23"}, // digits above the tenth dropped
    };
    // Only ten digits fit. 12345678901 keeps its low ten, 2345678901, which gives 01 89 67 45 23.
    for (const Case& c : cases) EXPECT_EQ(hex(civ::encode_frequency(c.hz)), c.bytes) << c.hz;
}

// decode_frequency alone returns the encoded value even outside the radio's range, such as
// 9999999999; the range check shows up only through decode_frame in the table below.
TEST(CivCodec, FrequencyRoundTrip) {
    for (std::uint64_t hz : {30000ull, 1234567ull, 14074000ull, 74800000ull, 9999999999ull}) {
        const auto bytes = civ::encode_frequency(hz);
        EXPECT_EQ(civ::decode_frequency(bytes), hz);
    }
}

// A level is two BCD bytes, hundreds first: 128 gives 01 28 and 255 gives 02 55.
TEST(CivCodec, EncodeLevel) {
    struct Case {
        std::uint8_t value;
        const char* bytes;
    };
    const Case cases[] = {{0, "00 00"},   {7, "00 07"},   {99, "00 99"},
                          {100, "01 00"}, {128, "01 28"}, {255, "02 55"}};
    for (const Case& c : cases) EXPECT_EQ(hex(civ::encode_level(c.value)), c.bytes) << int(c.value);
    // Every level 0..255 must come back unchanged through decode_bcd.
    for (int v = 0; v <= 255; ++v) {
        const auto bytes = civ::encode_level(static_cast<std::uint8_t>(v));
        EXPECT_EQ(civ::decode_bcd(bytes), v);
    }
}

// decode_bcd reads BCD most significant byte first over any length. It caps results above 255 at
// 255, so 03 00, which is 300, reads as 255. An empty input reads as 0, and any nibble above 9
// gives nullopt.
TEST(CivCodec, DecodeBcd) {
    struct Case {
        Bytes bytes;
        std::optional<int> value;
    };
    const Case cases[] = {
        {{}, 0},
        {{0x02, 0x55}, 255},
        {{0x00, 0x07}, 7},
        {{0x03, 0x00}, 255},
        {{0x01, 0x28}, 128},
        {{0x42}, 42},
        {{0x00, 0x00, 0x01}, 1},
        {{0x99, 0x99, 0x99, 0x99, 0x99}, 255},
        {{0x00, 0xFF}, std::nullopt},
        {{0x0A, 0x00}, std::nullopt},
        {{0x99, 0x99, 0x99, 0x9A}, std::nullopt}, // refused even past the saturation
    };
    // hex() of the input labels each failing case.
    for (const Case& c : cases) EXPECT_EQ(civ::decode_bcd(c.bytes), c.value) << hex(c.bytes);
}

// `bytes` with the digit at `byte`, `shift` (0 low, 4 high) set to `digit`.
template <class Number> Number with_digit(Number bytes, std::size_t byte, unsigned shift, unsigned digit) {
    // The nibble is cleared with ~(0x0F << shift) and the digit ORed in: 0x40 with shift 4 and
    // digit 9 becomes 0x90. Number is taken by value, so each call returns a changed copy and the
    // caller's array or frame stays untouched.
    bytes[byte] = static_cast<std::uint8_t>((bytes[byte] & ~(0x0Fu << shift)) | (digit << shift));
    return bytes;
}

// Each nibble of a BCD number set to each of A-F: refused; set to 9, the value
// that digit gives.
TEST(CivCodec, NonBcdDigitsAreRefusedInEveryPosition) {
    const std::array<std::uint8_t, 5> frequency{0x00, 0x40, 0x07, 0x14, 0x00}; // 14 074 000 Hz
    const std::array<std::uint8_t, 2> level{0x01, 0x28};                       // 128
    // Every byte and both nibbles of the frequency are tried in turn.
    for (std::size_t byte = 0; byte < frequency.size(); ++byte) {
        for (const unsigned shift : {0u, 4u}) {
            // A nibble's decimal weight: the low nibble of byte k counts 100^k and the high nibble
            // ten times that, since the first byte holds the lowest pair. Byte 3's high nibble
            // weighs 10 000 000, the 1 of 14 074 000.
            const std::uint64_t place = [&] {
                std::uint64_t p = shift == 4 ? 10 : 1;
                for (std::size_t k = 0; k < byte; ++k) p *= 100;
                return p;
            }();
            // The digit the nibble holds now, so the change to 9 can be computed.
            const unsigned digit = (frequency[byte] >> shift) & 0x0Fu;
            auto with = [&](unsigned nibble) { return with_digit(frequency, byte, shift, nibble); };
            for (unsigned nibble = 0xA; nibble <= 0xF; ++nibble)
                EXPECT_EQ(civ::decode_frequency(with(nibble)), std::nullopt) << hex(with(nibble));
            // Replacing digit d with 9 adds (9 - d) * place. Byte 1 high nibble holds 4 at place
            // 1000, so the expected value is 14 074 000 + 5 * 1000 = 14 079 000.
            EXPECT_EQ(civ::decode_frequency(with(9)), 14074000 + (9 - digit) * place) << hex(with(9));
        }
    }
    for (std::size_t byte = 0; byte < level.size(); ++byte) {
        for (const unsigned shift : {0u, 4u}) {
            // Levels are most significant byte first, so byte 0 weighs 100 and byte 1 weighs 1,
            // with the high nibble ten times either.
            const unsigned place = (shift == 4 ? 10u : 1u) * (byte == 0 ? 100u : 1u);
            const unsigned digit = (level[byte] >> shift) & 0x0Fu;
            auto with = [&](unsigned nibble) { return with_digit(level, byte, shift, nibble); };
            for (unsigned nibble = 0xA; nibble <= 0xF; ++nibble)
                EXPECT_EQ(civ::decode_bcd(with(nibble)), std::nullopt) << hex(with(nibble));
            // The expectation caps at 255 as decode_bcd does. 01 28 with byte 0's low nibble set
            // to 9 gives 928, hence 255, while byte 1's low nibble gives 128 + 1 = 129.
            EXPECT_EQ(civ::decode_bcd(with(9)), std::min(255u, 128 + (9 - digit) * place)) << hex(with(9));
        }
    }
}

// Every reply that carries a BCD number, with each nibble of it set to each of
// A-F: no event, no scope division. The same frame with a 9 there still decodes
// (for a frequency, only where a 9 stays within the radio's range).
TEST(CivCodec, RepliesWithNonBcdDigitsAreRefused) {
    struct Case {
        const char* name;
        Bytes frame;
        std::size_t first;      // the BCD field's first byte
        std::size_t size;       // and its length
        std::size_t nine_bytes; // its leading bytes that take a 9 and stay valid
    };
    // Offsets count from the frame's first FE. nine_bytes limits the 9 checks for frequencies to
    // the low three bytes: a 9 higher up can leave the 30 000..74 800 000 Hz range accepted below.
    // For example, 0x97 in byte 3 of the first case reads as 97 MHz.
    const Case cases[] = {
        {"frequency", {0xFE, 0xFE, 0xE0, 0x94, 0x03, 0x00, 0x00, 0x00, 0x07, 0x00, 0xFD}, 5, 5, 3},
        {"transceive frequency", {0xFE, 0xFE, 0x00, 0x94, 0x00, 0x00, 0x40, 0x07, 0x14, 0x00, 0xFD}, 5, 5, 3},
        {"S-meter", {0xFE, 0xFE, 0xE0, 0x94, 0x15, 0x02, 0x01, 0x20, 0xFD}, 6, 2, 2},
        {"SWR meter", {0xFE, 0xFE, 0xE0, 0x94, 0x15, 0x12, 0x00, 0x48, 0xFD}, 6, 2, 2},
        {"AF gain", {0xFE, 0xFE, 0xE0, 0x94, 0x14, 0x01, 0x01, 0x28, 0xFD}, 6, 2, 2},
        {"RF power", {0xFE, 0xFE, 0xE0, 0x94, 0x14, 0x0A, 0x02, 0x55, 0xFD}, 6, 2, 2},
        {"level one byte", {0xFE, 0xFE, 0xE0, 0x94, 0x14, 0x01, 0x42, 0xFD}, 6, 1, 1},
        {"USB AF level", {0xFE, 0xFE, 0xE0, 0x94, 0x1A, 0x05, 0x00, 0x60, 0x01, 0x28, 0xFD}, 8, 2, 2},
        {"USB mod level", {0xFE, 0xFE, 0xE0, 0x94, 0x1A, 0x05, 0x00, 0x65, 0x02, 0x55, 0xFD}, 8, 2, 2},
        {"scope division and count",
         {0xFE, 0xFE, 0xE0, 0x94, 0x27, 0x00, 0x00, 0x02, 0x11, 5, 6, 7, 0xFD},
         7,
         2,
         2},
        {"scope division without count", {0xFE, 0xFE, 0xE0, 0x94, 0x27, 0x00, 0x00, 0x05, 0xFD}, 7, 1, 1},
    };
    // A refusal is decode_frame giving std::monostate: neither an event nor a scope division. The
    // previous data flag is passed as false throughout.
    auto refused = [](const Bytes& frame) {
        return std::holds_alternative<std::monostate>(civ::decode_frame(frame, false));
    };
    for (const Case& c : cases) {
        // The unchanged frame must decode, or the refusals below would prove nothing.
        ASSERT_FALSE(refused(c.frame)) << c.name;
        for (std::size_t byte = c.first; byte < c.first + c.size; ++byte) {
            for (const unsigned shift : {0u, 4u}) {
                auto with = [&](unsigned nibble) { return with_digit(c.frame, byte, shift, nibble); };
                for (unsigned nibble = 0xA; nibble <= 0xF; ++nibble)
                    EXPECT_TRUE(refused(with(nibble))) << c.name << ": " << hex(with(nibble));
                // A 9 is only tried where it keeps the value valid, so a refusal of it would be
                // wrong.
                if (byte < c.first + c.nine_bytes) {
                    EXPECT_FALSE(refused(with(9))) << c.name << ": " << hex(with(9));
                }
            }
        }
    }
}

// frame() of each query holds the whole request: preamble, addresses, command, any sub-command and
// FD, with no data. The USB levels carry two further bytes after 1A 05.
TEST(CivCodec, PollingFramesAreStoredWhole) {
    struct Case {
        const civ::Query& query;
        const char* bytes;
    };
    const Case cases[] = {
        {civ::query::kSMeter, "FE FE 94 E0 15 02 FD"},
        {civ::query::kTransmitState, "FE FE 94 E0 1C 00 FD"},
        {civ::query::kFrequency, "FE FE 94 E0 03 FD"},
        {civ::query::kMode, "FE FE 94 E0 04 FD"},
        {civ::query::kVfo, "FE FE 94 E0 07 FD"},
        {civ::query::kSplit, "FE FE 94 E0 0F FD"},
        {civ::query::kAfGain, "FE FE 94 E0 14 01 FD"},
        {civ::query::kRfGain, "FE FE 94 E0 14 02 FD"},
        {civ::query::kSquelch, "FE FE 94 E0 14 03 FD"},
        {civ::query::kRfPower, "FE FE 94 E0 14 0A FD"},
        {civ::query::kMicGain, "FE FE 94 E0 14 0B FD"},
        {civ::query::kCompLevel, "FE FE 94 E0 14 0E FD"},
        {civ::query::kMonitorLevel, "FE FE 94 E0 14 15 FD"},
        {civ::query::kPreamp, "FE FE 94 E0 16 02 FD"},
        {civ::query::kAttenuator, "FE FE 94 E0 11 FD"},
        {civ::query::kAgc, "FE FE 94 E0 16 12 FD"},
        {civ::query::kTuner, "FE FE 94 E0 1C 01 FD"},
        {civ::query::kUsbAfLevel, "FE FE 94 E0 1A 05 00 60 FD"},
        {civ::query::kUsbModLevel, "FE FE 94 E0 1A 05 00 65 FD"},
        {civ::query::kNoiseBlanker, "FE FE 94 E0 16 22 FD"},
        {civ::query::kNoiseReduction, "FE FE 94 E0 16 40 FD"},
        {civ::query::kNbLevel, "FE FE 94 E0 14 12 FD"},
        {civ::query::kNrLevel, "FE FE 94 E0 14 06 FD"},
        {civ::query::kPoMeter, "FE FE 94 E0 15 11 FD"},
        {civ::query::kSwrMeter, "FE FE 94 E0 15 12 FD"},
        {civ::query::kAlcMeter, "FE FE 94 E0 15 13 FD"},
        {civ::query::kCompMeter, "FE FE 94 E0 15 14 FD"},
        {civ::query::kSelectedFrequency, "FE FE 94 E0 25 00 FD"},
        {civ::query::kSelectedMode, "FE FE 94 E0 26 00 FD"},
        {civ::query::kOtherFrequency, "FE FE 94 E0 25 01 FD"},
        {civ::query::kOtherMode, "FE FE 94 E0 26 01 FD"},
    };
    // Compared whole, so a query with a wrong or missing byte shows at once.
    for (const Case& c : cases) EXPECT_EQ(hex(c.query.frame()), c.bytes);
}

// last_filter is passed with every command, but only SetDataMode shows it. With data on, the byte
// after 01 follows last_filter, 1 or 3. With data off, 00 00 is sent either way. SelectVfo{7}
// gives 01, as 1 does. SetScopeSpan's last frame carries half the span in the frequency layout:
// 50000 gives 00 50 02 00 00, the BCD of 25 000. Disconnect yields no frames.
TEST(CivCodec, CommandFrames) {
    struct Case {
        RadioCommand command;
        std::uint8_t last_filter;
        std::vector<std::string> frames;
    };
    const Case cases[] = {
        {cmd::SetFrequency{14074000}, 1, {"FE FE 94 E0 05 00 40 07 14 00 FD"}},
        {cmd::SetMode{0x03, 2}, 1, {"FE FE 94 E0 06 03 02 FD"}},
        {cmd::SetDataMode{true}, 1, {"FE FE 94 E0 1A 06 01 01 FD"}},
        {cmd::SetDataMode{true}, 3, {"FE FE 94 E0 1A 06 01 03 FD"}},
        {cmd::SetDataMode{false}, 3, {"FE FE 94 E0 1A 06 00 00 FD"}},
        {cmd::SetPtt{true}, 1, {"FE FE 94 E0 1C 00 01 FD"}},
        {cmd::SetPtt{false}, 1, {"FE FE 94 E0 1C 00 00 FD"}},
        {cmd::SelectVfo{0}, 1, {"FE FE 94 E0 07 00 FD"}},
        {cmd::SelectVfo{1}, 1, {"FE FE 94 E0 07 01 FD"}},
        {cmd::SelectVfo{7}, 1, {"FE FE 94 E0 07 01 FD"}},
        {cmd::SwapVfo{}, 1, {"FE FE 94 E0 07 B0 FD"}},
        {cmd::EqualizeVfo{}, 1, {"FE FE 94 E0 07 A0 FD"}},
        {cmd::SetSplit{true}, 1, {"FE FE 94 E0 0F 01 FD"}},
        {cmd::SetSplit{false}, 1, {"FE FE 94 E0 0F 00 FD"}},
        {cmd::SetAfGain{255}, 1, {"FE FE 94 E0 14 01 02 55 FD"}},
        {cmd::SetRfGain{128}, 1, {"FE FE 94 E0 14 02 01 28 FD"}},
        {cmd::SetSquelch{0}, 1, {"FE FE 94 E0 14 03 00 00 FD"}},
        {cmd::SetNrLevel{9}, 1, {"FE FE 94 E0 14 06 00 09 FD"}},
        {cmd::SetRfPower{100}, 1, {"FE FE 94 E0 14 0A 01 00 FD"}},
        {cmd::SetMicGain{50}, 1, {"FE FE 94 E0 14 0B 00 50 FD"}},
        {cmd::SetCompLevel{201}, 1, {"FE FE 94 E0 14 0E 02 01 FD"}},
        {cmd::SetNbLevel{77}, 1, {"FE FE 94 E0 14 12 00 77 FD"}},
        {cmd::SetMonitorLevel{199}, 1, {"FE FE 94 E0 14 15 01 99 FD"}},
        {cmd::SetPreamp{2}, 1, {"FE FE 94 E0 16 02 02 FD"}},
        {cmd::SetAgc{3}, 1, {"FE FE 94 E0 16 12 03 FD"}},
        {cmd::SetNoiseBlanker{true}, 1, {"FE FE 94 E0 16 22 01 FD"}},
        {cmd::SetNoiseReduction{false}, 1, {"FE FE 94 E0 16 40 00 FD"}},
        {cmd::SetAttenuator{true}, 1, {"FE FE 94 E0 11 20 FD"}},
        {cmd::SetAttenuator{false}, 1, {"FE FE 94 E0 11 00 FD"}},
        {cmd::SetTuner{true}, 1, {"FE FE 94 E0 1C 01 01 FD"}},
        {cmd::SetScope{true}, 1, {"FE FE 94 E0 27 10 01 FD", "FE FE 94 E0 27 11 01 FD"}},
        {cmd::SetScope{false}, 1, {"FE FE 94 E0 27 10 00 FD", "FE FE 94 E0 27 11 00 FD"}},
        {cmd::SetScopeSpan{50000},
         1,
         {"FE FE 94 E0 27 14 00 00 FD", "FE FE 94 E0 27 15 00 00 50 02 00 00 FD"}},
        {cmd::SetScopeSpan{1000000},
         1,
         {"FE FE 94 E0 27 14 00 00 FD", "FE FE 94 E0 27 15 00 00 00 50 00 00 FD"}},
        {cmd::SetScopeSpan{5000},
         1,
         {"FE FE 94 E0 27 14 00 00 FD", "FE FE 94 E0 27 15 00 00 25 00 00 00 FD"}},
        {cmd::SetPower{false}, 1, {"FE FE 94 E0 18 00 FD"}},
        {cmd::SetUsbAfLevel{128}, 1, {"FE FE 94 E0 1A 05 00 60 01 28 FD"}},
        {cmd::SetUsbModLevel{255}, 1, {"FE FE 94 E0 1A 05 00 65 02 55 FD"}},
        {cmd::Disconnect{}, 1, {}},
        // Reads only: both VFOs by 25/26 (no VFO selected), then the rotation's settings.
        {cmd::ReadState{},
         1,
         {"FE FE 94 E0 25 00 FD", "FE FE 94 E0 26 00 FD",       "FE FE 94 E0 25 01 FD",
          "FE FE 94 E0 26 01 FD", "FE FE 94 E0 0F FD",          "FE FE 94 E0 14 01 FD",
          "FE FE 94 E0 14 02 FD", "FE FE 94 E0 14 03 FD",       "FE FE 94 E0 14 0A FD",
          "FE FE 94 E0 14 0B FD", "FE FE 94 E0 14 0E FD",       "FE FE 94 E0 14 15 FD",
          "FE FE 94 E0 16 02 FD", "FE FE 94 E0 11 FD",          "FE FE 94 E0 16 12 FD",
          "FE FE 94 E0 1C 01 FD", "FE FE 94 E0 1A 05 00 60 FD", "FE FE 94 E0 1A 05 00 65 FD",
          "FE FE 94 E0 16 22 FD", "FE FE 94 E0 16 40 FD",       "FE FE 94 E0 14 12 FD",
          "FE FE 94 E0 14 06 FD"}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> got;
        // Each frame is turned to hex, so a mismatch prints the whole sequence in order.
        for (const Bytes& frame : civ::command_frames(c.command, c.last_filter)) got.push_back(hex(frame));
        // The variant's index labels the failing command, since commands have no names.
        EXPECT_EQ(got, c.frames) << "variant " << c.command.index();
    }
}

// Power-on is one write: 150 FE bytes, then the usual seven-byte 18 01 frame, 157 bytes in all.
TEST(CivCodec, PowerOnIsOneWriteWithWakeUpRun) {
    const auto frames = civ::command_frames(cmd::SetPower{true}, 1);
    ASSERT_EQ(frames.size(), 1u);
    ASSERT_EQ(frames[0].size(), 157u);
    // ASSERT stops at the first byte that is not FE, naming its index.
    for (std::size_t i = 0; i < 150; ++i) ASSERT_EQ(frames[0][i], 0xFE) << i;
    EXPECT_EQ(hex(std::span(frames[0]).subspan(150)), "FE FE 94 E0 18 01 FD");
}

// Decoding: what each reply yields.
struct DecodeCase {
    const char* name;
    Bytes frame;
    // nullopt means the frame must decode to std::monostate.
    std::optional<RadioEvent> event;
    // Passed to decode_frame as the data flag last seen. The short 04 reply, with no data byte,
    // takes its flag from it. The long form and 26 00 read the flag from the frame and ignore it.
    bool last_data_flag = false;
};

TEST(CivCodec, DecodeReplyTable) {
    // Accepted frames run from 94 to E0, or to 00 for broadcasts using commands 00 and 01. Swapped
    // addresses (an echo of a query) and other senders are refused. Also refused: frequencies
    // outside 30 000..74 800 000 Hz, frames too short for their field, unknown sub-commands, RTTY
    // (04) and CW-R (07), OK/NG, 1A 06 and scope-setting replies. Unknown meter ids and the
    // preamp's raw value pass through, levels above 255 cap at 255, and tuner value 02 reads as
    // off.
    const DecodeCase cases[] = {
        {"frequency",
         {0xFE, 0xFE, 0xE0, 0x94, 0x03, 0x00, 0x40, 0x07, 0x14, 0x00, 0xFD},
         ev::Frequency{14074000}},
        {"broadcast frequency",
         {0xFE, 0xFE, 0x00, 0x94, 0x00, 0x00, 0x00, 0x10, 0x07, 0x00, 0xFD},
         ev::Frequency{7100000}},
        {"lowest frequency",
         {0xFE, 0xFE, 0xE0, 0x94, 0x03, 0x00, 0x00, 0x03, 0x00, 0x00, 0xFD},
         ev::Frequency{30000}},
        {"highest frequency",
         {0xFE, 0xFE, 0xE0, 0x94, 0x03, 0x00, 0x00, 0x80, 0x74, 0x00, 0xFD},
         ev::Frequency{74800000}},
        {"below range", {0xFE, 0xFE, 0xE0, 0x94, 0x03, 0x99, 0x99, 0x02, 0x00, 0x00, 0xFD}, std::nullopt},
        {"above range", {0xFE, 0xFE, 0xE0, 0x94, 0x03, 0x01, 0x00, 0x80, 0x74, 0x00, 0xFD}, std::nullopt},
        {"non-BCD digits", {0xFE, 0xFE, 0xE0, 0x94, 0x03, 0x00, 0x00, 0xAA, 0x0A, 0x00, 0xFD}, std::nullopt},
        {"frequency one byte short",
         {0xFE, 0xFE, 0xE0, 0x94, 0x03, 0x00, 0x40, 0x07, 0x14, 0xFD},
         std::nullopt},
        {"echo of a frequency query",
         {0xFE, 0xFE, 0x94, 0xE0, 0x03, 0x00, 0x40, 0x07, 0x14, 0x00, 0xFD},
         std::nullopt},
        {"from another address",
         {0xFE, 0xFE, 0xE0, 0x88, 0x03, 0x00, 0x40, 0x07, 0x14, 0x00, 0xFD},
         std::nullopt},
        {"mode short form keeps data flag",
         {0xFE, 0xFE, 0xE0, 0x94, 0x04, 0x01, 0x02, 0xFD},
         ev::ModeInfo{0x01, 2, true},
         true},
        {"mode short form", {0xFE, 0xFE, 0xE0, 0x94, 0x04, 0x03, 0x01, 0xFD}, ev::ModeInfo{0x03, 1, false}},
        {"mode long form",
         {0xFE, 0xFE, 0xE0, 0x94, 0x04, 0x00, 0x01, 0x03, 0xFD},
         ev::ModeInfo{0x00, 3, true}},
        {"mode long form data off",
         {0xFE, 0xFE, 0xE0, 0x94, 0x04, 0x05, 0x00, 0x02, 0xFD},
         ev::ModeInfo{0x05, 2, false},
         true},
        {"broadcast mode", {0xFE, 0xFE, 0x00, 0x94, 0x01, 0x02, 0x03, 0xFD}, ev::ModeInfo{0x02, 3, false}},
        {"RTTY ignored", {0xFE, 0xFE, 0xE0, 0x94, 0x04, 0x04, 0x01, 0xFD}, std::nullopt},
        {"CW-R ignored", {0xFE, 0xFE, 0xE0, 0x94, 0x04, 0x07, 0x01, 0xFD}, std::nullopt},
        {"mode too short", {0xFE, 0xFE, 0xE0, 0x94, 0x04, 0x01, 0xFD}, std::nullopt},
        // 25/26: 00 the selected VFO, 01 the other; 26 carries the data flag.
        {"selected VFO frequency",
         {0xFE, 0xFE, 0xE0, 0x94, 0x25, 0x00, 0x00, 0x00, 0x10, 0x07, 0x00, 0xFD},
         ev::Frequency{7100000}},
        {"other VFO frequency",
         {0xFE, 0xFE, 0xE0, 0x94, 0x25, 0x01, 0x00, 0x40, 0x07, 0x14, 0x00, 0xFD},
         ev::OtherFrequency{14074000}},
        {"other VFO frequency out of range",
         {0xFE, 0xFE, 0xE0, 0x94, 0x25, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0xFD},
         std::nullopt},
        {"25 unknown VFO",
         {0xFE, 0xFE, 0xE0, 0x94, 0x25, 0x02, 0x00, 0x40, 0x07, 0x14, 0x00, 0xFD},
         std::nullopt},
        {"25 one byte short",
         {0xFE, 0xFE, 0xE0, 0x94, 0x25, 0x01, 0x00, 0x40, 0x07, 0x14, 0xFD},
         std::nullopt},
        {"selected VFO mode",
         {0xFE, 0xFE, 0xE0, 0x94, 0x26, 0x00, 0x01, 0x01, 0x02, 0xFD},
         ev::ModeInfo{0x01, 2, true}},
        {"selected VFO mode ignores the last flag",
         {0xFE, 0xFE, 0xE0, 0x94, 0x26, 0x00, 0x00, 0x00, 0x03, 0xFD},
         ev::ModeInfo{0x00, 3, false},
         true},
        {"other VFO mode",
         {0xFE, 0xFE, 0xE0, 0x94, 0x26, 0x01, 0x03, 0x00, 0x01, 0xFD},
         ev::OtherMode{0x03, 1, false}},
        {"other VFO RTTY ignored",
         {0xFE, 0xFE, 0xE0, 0x94, 0x26, 0x01, 0x04, 0x00, 0x01, 0xFD},
         std::nullopt},
        {"26 without filter", {0xFE, 0xFE, 0xE0, 0x94, 0x26, 0x01, 0x03, 0x00, 0xFD}, std::nullopt},
        {"VFO A", {0xFE, 0xFE, 0xE0, 0x94, 0x07, 0x00, 0xFD}, ev::ActiveVfo{0}},
        {"VFO B", {0xFE, 0xFE, 0xE0, 0x94, 0x07, 0x01, 0xFD}, ev::ActiveVfo{1}},
        {"VFO other", {0xFE, 0xFE, 0xE0, 0x94, 0x07, 0xB0, 0xFD}, std::nullopt},
        {"split on", {0xFE, 0xFE, 0xE0, 0x94, 0x0F, 0x01, 0xFD}, ev::Split{true}},
        {"split off", {0xFE, 0xFE, 0xE0, 0x94, 0x0F, 0x00, 0xFD}, ev::Split{false}},
        {"S-meter", {0xFE, 0xFE, 0xE0, 0x94, 0x15, 0x02, 0x01, 0x20, 0xFD}, ev::Meter{0x02, 120}},
        {"SWR meter", {0xFE, 0xFE, 0xE0, 0x94, 0x15, 0x12, 0x00, 0x48, 0xFD}, ev::Meter{0x12, 48}},
        {"unknown meter id", {0xFE, 0xFE, 0xE0, 0x94, 0x15, 0x99, 0x00, 0x05, 0xFD}, ev::Meter{0x99, 5}},
        {"meter too short", {0xFE, 0xFE, 0xE0, 0x94, 0x15, 0x02, 0xFD}, std::nullopt},
        {"attenuator on", {0xFE, 0xFE, 0xE0, 0x94, 0x11, 0x20, 0xFD}, ev::Attenuator{true}},
        {"attenuator off", {0xFE, 0xFE, 0xE0, 0x94, 0x11, 0x00, 0xFD}, ev::Attenuator{false}},
        {"AF gain capped", {0xFE, 0xFE, 0xE0, 0x94, 0x14, 0x01, 0x03, 0x00, 0xFD}, ev::AfGain{255}},
        {"RF gain", {0xFE, 0xFE, 0xE0, 0x94, 0x14, 0x02, 0x01, 0x28, 0xFD}, ev::RfGain{128}},
        {"squelch", {0xFE, 0xFE, 0xE0, 0x94, 0x14, 0x03, 0x00, 0x00, 0xFD}, ev::Squelch{0}},
        {"NR level", {0xFE, 0xFE, 0xE0, 0x94, 0x14, 0x06, 0x00, 0x07, 0xFD}, ev::NrLevel{7}},
        {"RF power", {0xFE, 0xFE, 0xE0, 0x94, 0x14, 0x0A, 0x02, 0x55, 0xFD}, ev::RfPower{255}},
        {"mic gain", {0xFE, 0xFE, 0xE0, 0x94, 0x14, 0x0B, 0x00, 0x50, 0xFD}, ev::MicGain{50}},
        {"comp level", {0xFE, 0xFE, 0xE0, 0x94, 0x14, 0x0E, 0x01, 0x00, 0xFD}, ev::CompLevel{100}},
        {"NB level", {0xFE, 0xFE, 0xE0, 0x94, 0x14, 0x12, 0x00, 0x99, 0xFD}, ev::NbLevel{99}},
        {"monitor level", {0xFE, 0xFE, 0xE0, 0x94, 0x14, 0x15, 0x01, 0x01, 0xFD}, ev::MonitorLevel{101}},
        {"level one byte", {0xFE, 0xFE, 0xE0, 0x94, 0x14, 0x01, 0x42, 0xFD}, ev::AfGain{42}},
        {"unknown level", {0xFE, 0xFE, 0xE0, 0x94, 0x14, 0x04, 0x01, 0x28, 0xFD}, std::nullopt},
        {"level too short", {0xFE, 0xFE, 0xE0, 0x94, 0x14, 0x01, 0xFD}, std::nullopt},
        {"preamp raw", {0xFE, 0xFE, 0xE0, 0x94, 0x16, 0x02, 0x07, 0xFD}, ev::Preamp{7}},
        {"AGC", {0xFE, 0xFE, 0xE0, 0x94, 0x16, 0x12, 0x03, 0xFD}, ev::Agc{3}},
        {"NB on", {0xFE, 0xFE, 0xE0, 0x94, 0x16, 0x22, 0x01, 0xFD}, ev::NoiseBlanker{true}},
        {"NR off", {0xFE, 0xFE, 0xE0, 0x94, 0x16, 0x40, 0x00, 0xFD}, ev::NoiseReduction{false}},
        {"unknown 16 sub", {0xFE, 0xFE, 0xE0, 0x94, 0x16, 0x50, 0x01, 0xFD}, std::nullopt},
        // Without a value byte the FD itself would be read as the value.
        {"preamp without value", {0xFE, 0xFE, 0xE0, 0x94, 0x16, 0x02, 0xFD}, std::nullopt},
        {"transmit state without value", {0xFE, 0xFE, 0xE0, 0x94, 0x1C, 0x00, 0xFD}, std::nullopt},
        {"USB AF level",
         {0xFE, 0xFE, 0xE0, 0x94, 0x1A, 0x05, 0x00, 0x60, 0x01, 0x28, 0xFD},
         ev::UsbAfLevel{128}},
        {"USB mod level",
         {0xFE, 0xFE, 0xE0, 0x94, 0x1A, 0x05, 0x00, 0x65, 0x02, 0x55, 0xFD},
         ev::UsbModLevel{255}},
        {"other 1A 05 item",
         {0xFE, 0xFE, 0xE0, 0x94, 0x1A, 0x05, 0x00, 0x61, 0x01, 0x28, 0xFD},
         std::nullopt},
        {"1A 06 reply", {0xFE, 0xFE, 0xE0, 0x94, 0x1A, 0x06, 0x00, 0x60, 0x01, 0x28, 0xFD}, std::nullopt},
        {"1A too short", {0xFE, 0xFE, 0xE0, 0x94, 0x1A, 0x05, 0x00, 0x60, 0x01, 0xFD}, std::nullopt},
        {"transmitting", {0xFE, 0xFE, 0xE0, 0x94, 0x1C, 0x00, 0x01, 0xFD}, ev::Transmitting{true}},
        {"receiving", {0xFE, 0xFE, 0xE0, 0x94, 0x1C, 0x00, 0x00, 0xFD}, ev::Transmitting{false}},
        {"tuner on", {0xFE, 0xFE, 0xE0, 0x94, 0x1C, 0x01, 0x01, 0xFD}, ev::Tuner{true}},
        {"tuner tuning counts as off", {0xFE, 0xFE, 0xE0, 0x94, 0x1C, 0x01, 0x02, 0xFD}, ev::Tuner{false}},
        {"OK", {0xFE, 0xFE, 0xE0, 0x94, 0xFB, 0xFD}, std::nullopt},
        {"NG", {0xFE, 0xFE, 0xE0, 0x94, 0xFA, 0xFD}, std::nullopt},
        {"scope on reply", {0xFE, 0xFE, 0xE0, 0x94, 0x27, 0x10, 0x01, 0xFD}, std::nullopt},
        {"too short to accept", {0xFE, 0xFE, 0xE0, 0x94, 0xFD}, std::nullopt},
    };
    for (const DecodeCase& c : cases) {
        const civ::Decoded decoded = civ::decode_frame(c.frame, c.last_data_flag);
        if (c.event) {
            // get_if gives null unless decoding produced a RadioEvent; the ASSERT then ends this
            // test, skipping the remaining cases.
            const auto* event = std::get_if<RadioEvent>(&decoded);
            ASSERT_NE(event, nullptr) << c.name;
            EXPECT_EQ(*event, *c.event) << c.name;
        } else {
            // A refused case must yield std::monostate, not a scope division either.
            EXPECT_TRUE(std::holds_alternative<std::monostate>(decoded)) << c.name;
        }
    }
}

// is_accepted needs an FB from 94 to E0 or 00. Swapped addresses, sender 95, or an FD right after
// the addresses are not acceptance.
TEST(CivCodec, Acceptance) {
    EXPECT_TRUE(civ::is_accepted(Bytes{0xFE, 0xFE, 0xE0, 0x94, 0xFB, 0xFD}));
    EXPECT_TRUE(civ::is_accepted(Bytes{0xFE, 0xFE, 0x00, 0x94, 0xFB, 0xFD}));
    EXPECT_FALSE(civ::is_accepted(Bytes{0xFE, 0xFE, 0x94, 0xE0, 0xFB, 0xFD}));
    EXPECT_FALSE(civ::is_accepted(Bytes{0xFE, 0xFE, 0xE0, 0x95, 0xFB, 0xFD}));
    EXPECT_FALSE(civ::is_accepted(Bytes{0xFE, 0xFE, 0xE0, 0x94, 0xFD}));
}

// A 27 00 reply of at least nine bytes is a scope division: byte 7 is the division number, and any
// bytes after byte 8 up to FD are its points. Eight bytes, 27 10 and 27 11 replies, and echoes
// give monostate.
TEST(CivCodec, ScopeFrames) {
    struct Case {
        const char* name;
        Bytes frame;
        bool division;
        // number and points are checked only for cases that expect a division.
        std::uint8_t number = 0;
        std::size_t points = 0;
    };
    const Case cases[] = {
        {"division with data",
         {0xFE, 0xFE, 0xE0, 0x94, 0x27, 0x00, 0x00, 0x02, 0x11, 5, 6, 7, 0xFD},
         true,
         0x02,
         3},
        {"last division no data",
         {0xFE, 0xFE, 0xE0, 0x94, 0x27, 0x00, 0x00, 0x11, 0x11, 0xFD},
         true,
         0x11,
         0},
        {"nine bytes", {0xFE, 0xFE, 0xE0, 0x94, 0x27, 0x00, 0x00, 0x05, 0xFD}, true, 0x05, 0},
        {"eight bytes", {0xFE, 0xFE, 0xE0, 0x94, 0x27, 0x00, 0x00, 0xFD}, false},
        {"scope on reply", {0xFE, 0xFE, 0xE0, 0x94, 0x27, 0x10, 0x00, 0x01, 0x11, 1, 0xFD}, false},
        {"output on reply", {0xFE, 0xFE, 0xE0, 0x94, 0x27, 0x11, 0x00, 0x01, 0x11, 1, 0xFD}, false},
        {"echo", {0xFE, 0xFE, 0x94, 0xE0, 0x27, 0x00, 0x00, 0x02, 0x11, 5, 6, 7, 0xFD}, false},
    };
    for (const Case& c : cases) {
        const civ::Decoded decoded = civ::decode_frame(c.frame, false);
        const auto* division = std::get_if<civ::ScopeDivision>(&decoded);
        // Refused cases must decode to monostate; their fields go unchecked.
        if (!c.division) {
            EXPECT_TRUE(std::holds_alternative<std::monostate>(decoded)) << c.name;
            continue;
        }
        ASSERT_NE(division, nullptr) << c.name;
        EXPECT_EQ(division->division, c.number) << c.name;
        // The point count excludes the two bytes before the points and the closing FD: 5, 6, 7
        // give 3.
        EXPECT_EQ(division->data.size(), c.points) << c.name;
        if (c.points) {
            // The points alias the frame itself from offset 9, so a ScopeDivision views its frame
            // and must not outlive it.
            EXPECT_EQ(division->data.data(), c.frame.data() + 9) << c.name;
        }
    }
}

} // namespace
} // namespace kestrane
