// The command parser fed a long seeded stream of lines: real commands with their
// words shuffled, cut or replaced, numbers at the edges, and random bytes, against
// random radio states. Every line must get a well-formed reply, and a set only
// values the radio can take.
#include "cat/cat_protocol.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <string>
#include <vector>

namespace kestrane {
namespace {

// The count comes from KESTRANE_FUZZ_LINES, read as a decimal number, when that variable is set;
// otherwise a million lines are run.
std::size_t lines_wanted() {
    if (const char* env = std::getenv("KESTRANE_FUZZ_LINES")) return std::strtoull(env, nullptr, 10);
    return 1'000'000;
}

// The words random_line strings together: one-letter commands in both cases, long-form names, VFO
// and mode names, level names, separators, and numbers. The numbers include 29999/30000 and
// 74800000/74800001, which bracket the range random_rig draws from, plus ones a parser may take
// badly (nan, inf, 1e300, hex, a value past 64 bits). The empty word adds nothing, so it leaves a
// doubled gap.
const std::vector<std::string> kWords = {
    "f",
    "F",
    "m",
    "M",
    "v",
    "V",
    "s",
    "S",
    "i",
    "I",
    "x",
    "X",
    "t",
    "T",
    "l",
    "L",
    "u",
    "U",
    "q",
    "\\chk_vfo",
    "\\dump_state",
    "\\get_powerstat",
    "\\get_lock_mode",
    "\\get_freq",
    "\\set_freq",
    "\\set_mode",
    "\\stream_caps",
    "VFOA",
    "VFOB",
    "currVFO",
    "TX",
    "RX",
    "Main",
    "Sub",
    "VFOC",
    "USB",
    "PKTUSB",
    "LSB-D",
    "CW",
    "FM",
    "RTTY",
    "-1",
    "0",
    "1",
    "2",
    "3",
    "20",
    "0.5",
    "1.5",
    "-0.0",
    "2400",
    "14074000",
    "14074000.000000",
    "29999",
    "30000",
    "74800000",
    "74800001",
    "1e300",
    "nan",
    "inf",
    "-inf",
    "0x10",
    "18446744073709551616",
    "STRENGTH",
    "RFPOWER",
    "AF",
    "PREAMP",
    "ATT",
    "AGC",
    "KEYSPD",
    "NB",
    "NR",
    "TUNER",
    "COMP",
    "SWR",
    "COMP_METER",
    "",
    " ",
    "+",
    ";",
    "|",
    ",",
    "\r",
};

RigSnapshot random_rig(std::mt19937& rng) {
    RigSnapshot rig;
    // One rig in eight is disconnected, so the error paths for a silent radio are reached too.
    rig.connected = rng() % 8 != 0;
    for (Vfo& v : rig.vfo) {
        // Half the frequencies fall in 30000 + [0, 74770000], which is 30000..74800000. The other
        // half are any 32-bit value, so they are often out of range.
        v.hz = rng() % 2 ? 30000 + rng() % 74770001 : rng();
        v.mode = std::array{Mode::Lsb, Mode::Usb, Mode::Am, Mode::Cw, Mode::Fm}[rng() % 5];
        v.filter = static_cast<std::uint8_t>(rng()); // any byte the radio may report
        v.data = rng() % 2;
    }
    rig.active_vfo = rng() % 2;
    rig.split = rng() % 2;
    rig.transmitting = rng() % 2;
    rig.agc = static_cast<std::uint8_t>(rng());
    rig.preamp = static_cast<std::uint8_t>(rng());
    rig.meter_s = static_cast<std::uint8_t>(rng());
    rig.meter_po = static_cast<std::uint8_t>(rng());
    rig.meter_swr = static_cast<std::uint8_t>(rng());
    rig.meter_comp = static_cast<std::uint8_t>(rng());
    return rig;
}

// Set commands with each slot filled from its good and bad values.
const std::vector<std::vector<std::vector<std::string>>> kTemplates = {
    {{"F", "I", "\\set_freq"},
     {"VFOA", "VFOB", "TX", ""},
     {"7074000", "7074000.4", "30000", "74800000", "74800001", "-5", "abc"}},
    {{"M", "X"},
     {"VFOA", "VFOB", ""},
     {"USB", "PKTLSB", "FM-D", "CW", "RTTY", "usb"},
     {"-1", "0", "500", "99999", "-2", "x", ""}},
    {{"T"}, {"VFOA", ""}, {"0", "1", "2", "3", "4", "-1", ""}},
    {{"L"},
     {"VFOA", ""},
     {"AF", "RFPOWER", "PREAMP", "ATT", "AGC", "NR", "STRENGTH", "KEYSPD"},
     {"0", "0.5", "1", "2", "5", "20", "1.01", "-0.5", "nan"}},
    {{"U"}, {"VFOA", ""}, {"NB", "NR", "TUNER", "COMP", "XX"}, {"0", "1", "2"}},
    {{"S"}, {"VFOA", ""}, {"0", "1", "2"}, {"VFOA", "VFOB", "VFOZ", ""}},
    {{"V", "\\set_vfo"}, {"VFOA", "VFOB", "currVFO", "TX", "MEM"}},
};

// The line kind is drawn from 0..9. Kinds 0–2 (30%) fill a set template, 3–7 (50%) join one to
// five random words, and 8–9 (20%) are up to 63 random bytes. One line in four of any kind is then
// cut short.
std::string random_line(std::mt19937& rng) {
    std::string line;
    const int kind = rng() % 10;
    if (kind < 3) {
        // A leading separator one time in four tries the protocol's prefixed forms on a set
        // command.
        if (rng() % 4 == 0) line += "+;|,"[rng() % 4];
        bool first = true;
        for (const auto& choices : kTemplates[rng() % kTemplates.size()]) {
            const std::string& word = choices[rng() % choices.size()];
            // An empty choice drops its slot entirely, so the same command is also tried without a
            // VFO or without a value.
            if (word.empty()) continue;
            if (!first) line += ' ';
            line += word;
            first = false;
        }
    } else if (kind < 8) {
        if (rng() % 6 == 0) line += "+;|,"[rng() % 4];
        const int words = 1 + rng() % 5;
        for (int w = 0; w < words; ++w) {
            // One gap in ten is a tab instead of a space.
            if (w) line += rng() % 10 ? " " : "\t";
            line += kWords[rng() % kWords.size()];
        }
    } else {
        const std::size_t size = rng() % 64;
        for (std::size_t i = 0; i < size; ++i) line += static_cast<char>(rng());
    }
    // `rng() % size` gives a length of 0..size-1, so a cut line is always shorter and may be
    // empty.
    if (rng() % 4 == 0 && !line.empty()) line.resize(rng() % line.size()); // cut anywhere
    return line;
}

// Only the four variants named here are checked; any other kind of set passes without a look.
void check_set(const CatSet& set) {
    std::visit(
        [](const auto& s) {
            using T = std::decay_t<decltype(s)>;
            if constexpr (std::is_same_v<T, catset::Frequency>) {
                ASSERT_GE(s.hz, kMinFrequency);
                ASSERT_LE(s.hz, kMaxFrequency);
                ASSERT_LE(s.vfo, 1);
            } else if constexpr (std::is_same_v<T, catset::ModeSet>) {
                ASSERT_LE(s.vfo, 1);
                // A mode set may leave the filter out; when it is given, it must be 1..3.
                if (s.filter) {
                    ASSERT_TRUE(*s.filter >= 1 && *s.filter <= 3);
                }
            } else if constexpr (std::is_same_v<T, catset::Vfo>) {
                ASSERT_LE(s.vfo, 1);
            } else if constexpr (std::is_same_v<T, catset::Level>) {
                // Each clause only binds its own level, so for example Preamp 2 passes, Preamp 3
                // fails and Agc 0 fails. Levels not named pass at any value.
                const bool in_range = (s.level != CatLevel::Preamp || s.value <= 2) &&
                                      (s.level != CatLevel::Attenuator || s.value <= 1) &&
                                      (s.level != CatLevel::Agc || (s.value >= 1 && s.value <= 3));
                ASSERT_TRUE(in_range);
            }
        },
        set);
}

TEST(CatFuzz, EveryLineGetsAWellFormedReply) {
    // A fixed seed makes every run the same stream, so a failing line printed by an assertion can
    // be replayed.
    std::mt19937 rng(4532);
    const std::size_t total = lines_wanted();
    std::size_t sets = 0;
    for (std::size_t n = 0; n < total; ++n) {
        const std::string line = random_line(rng);
        const RigSnapshot rig = random_rig(rng);
        // Half the lines on a connection that spoke the protocol before, half on a fresh one.
        const bool spoken = n % 2 == 0;
        const CatOutcome out = respond(line, rig, spoken);
        // A set's reply is rendered as if the radio accepted it, so set replies get the same
        // format checks as other replies.
        const std::string reply = out.set ? out.set->reply(kCatOk) : out.reply;
        if (out.foreign) {
            // Closed at once: nothing of it is applied or answered.
            ASSERT_FALSE(out.set) << line;
            ASSERT_TRUE(out.reply.empty()) << line;
            continue;
        }
        if (reply.empty()) {
            // Only a line with no command in it goes unanswered.
            ASSERT_EQ(line.find_first_not_of(" \t\r+;|,"), std::string::npos) << line;
            ASSERT_FALSE(out.set);
            continue;
        }
        // Every answered line ends in a newline and never carries a carriage return, even when the
        // line it answers did.
        ASSERT_EQ(reply.back(), '\n') << line;
        ASSERT_EQ(reply.find('\r'), std::string::npos) << line;
        if (out.set) {
            ++sets;
            // A set only comes back while the rig is connected.
            ASSERT_TRUE(rig.connected) << line;
            check_set(out.set->value);
        }
        // A disconnected rig answers a non-set with an RPRT line only when its code is one of
        // these four. The code is read with atoi just past the five characters of "RPRT ".
        if (!rig.connected && !out.set && reply.starts_with("RPRT ")) {
            const int code = std::atoi(reply.c_str() + 5);
            ASSERT_TRUE(code == -11 || code == -4 || code == -1 || code == 0) << line << " -> " << reply;
        }
    }
    // The stream reaches the sets, not only the error paths.
    EXPECT_GT(sets, total / 20);
}

} // namespace
} // namespace kestrane
