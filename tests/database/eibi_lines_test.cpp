// How a line of the schedule becomes a row, how its bytes become UTF-8, and when
// a station is on the air.
#include "database/eibi_lines.h"
#include "database/eibi_station.h"
#include "support/utf8.h"
#include "support/windows1252.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace kestrane {
namespace {

constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();

TEST(EibiLine, StoredFieldsAndSkippedLines) {
    struct Case {
        const char* line;
        std::optional<EibiStation> row; // station, time, language, target, Hz
    };
    const Case cases[] = {
        {"6070;0000-2400;;D;Radio X;G;D;;", EibiStation{"Radio X", "0000-2400", "G", "D", 6070000}},
        {"7325.5;1200-1300;;X;Y;E;Eu", EibiStation{"Y", "1200-1300", "E", "Eu", 7325500}},
        // Fields 0, 1, 4, 5 and 6 are trimmed; columns 2, 3 and after 6 are not kept.
        {" 9410 ; 0500-0600 ;Mo;G; BBC World Service ; E ; Eu ;x;1",
         EibiStation{"BBC World Service", "0500-0600", "E", "Eu", 9410000}},
        // Commas belong to the name; empty language and target are kept empty.
        {"700;0000-2400;;USA;WLW Cincinnati, OH;;;",
         EibiStation{"WLW Cincinnati, OH", "0000-2400", "", "", 700000}},
        // Truncated toward zero; saturating at both ends.
        {"16.3;0000-2400;;IND;VTX1;;SAs", EibiStation{"VTX1", "0000-2400", "", "SAs", 16300}},
        {"0.0009;t;;;s;l;g", EibiStation{"s", "t", "l", "g", 0}},
        {"-5;t;;;s;l;g", EibiStation{"s", "t", "l", "g", 0}},
        {"+500;t;;;s;l;g", EibiStation{"s", "t", "l", "g", 500000}},
        {".5;t;;;s;l;g", EibiStation{"s", "t", "l", "g", 500}},
        {"16600.1;t;;;s;l;g", EibiStation{"s", "t", "l", "g", 16600100}},
        {"4212.5009;t;;;s;l;g", EibiStation{"s", "t", "l", "g", 4212500}},
        {"99999999999999999999;t;;;s;l;g", EibiStation{"s", "t", "l", "g", kMax}},
        // The decimal comma of the memory form: one grammar for every decimal number.
        {"6,070;0000-2400;;D;Radio X;G;D", EibiStation{"Radio X", "0000-2400", "G", "D", 6070}},
        // Skipped: the header, blank lines, six fields, a first field that is not a number.
        {"kHz:75;Time(UTC):93;Days:59;ITU:49;Station:201;Lng:49;Target:62;Remarks:135;P:35;Start:60;Stop:60;",
         std::nullopt},
        {"kHz;x;x;x;x;x;x", std::nullopt},
        {"", std::nullopt},
        {"   \t ", std::nullopt},
        {"6070;0000-2400;;D;Radio X;G", std::nullopt},
        {"Radio;0000-2400;;D;Radio X;G;D", std::nullopt},
        {"0x10;t;;;s;l;g", std::nullopt},
        {"nan;t;;;s;l;g", std::nullopt},
        {"inf;t;;;s;l;g", std::nullopt},
        {"1e3;t;;;s;l;g", std::nullopt},
        {"7.1.5;t;;;s;l;g", std::nullopt},
        {";t;;;s;l;g", std::nullopt},
        {".;t;;;s;l;g", std::nullopt},
        {"1e;t;;;s;l;g", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(parse_eibi_line(c.line), c.row);
    }
}

TEST(EibiLine, EveryTenthOfAKilohertzOfTheHfRangeIsExact) {
    // The schedule gives kHz with one decimal (16600.1): each must land on its own hertz.
    for (std::uint64_t tenths = 18000; tenths <= 300000; ++tenths) {
        const std::string khz = std::to_string(tenths / 10) + "." + std::to_string(tenths % 10);
        const auto row = parse_eibi_line(khz + ";0000-2400;;X;S;E;Eu");
        ASSERT_TRUE(row) << khz;
        ASSERT_EQ(row->frequency, tenths * 100) << khz;
    }
}

TEST(EibiLine, LinesSplitAtLineFeedsLosingOneCarriageReturn) {
    std::vector<std::string> lines;
    for_each_line("a\r\nb\n\r\n\nc\r\r\nlast", [&](std::string_view line) { lines.emplace_back(line); });
    EXPECT_EQ(lines, (std::vector<std::string>{"a", "b", "", "", "c\r", "last"}));
    lines.clear();
    for_each_line("only\r\n", [&](std::string_view line) { lines.emplace_back(line); });
    EXPECT_EQ(lines, (std::vector<std::string>{"only"}));
}

TEST(EibiLine, TrimmingTakesUnicodeWhiteSpaceButNotOtherLetters) {
    EXPECT_EQ(trim_white_space("\xC2\xA0 Rádio \t\xE3\x80\x80"), "Rádio");
    EXPECT_EQ(trim_white_space("\xC2\xA0"), "");
    EXPECT_EQ(trim_white_space("Ál"), "Ál"); // a letter whose UTF-8 also begins with 0xC3
}

TEST(ScheduleEncoding, Latin1AndUtf8BodiesGiveTheSameText) {
    const std::string latin1 = "690;0000-2400;;B;R\xE1"
                               "dio Clube do Par\xE1;P;B;\r\n"
                               "6070;0000-2400;;D;Radio \xC9t\xE9;F;D;\r\n";
    const std::string utf8 = "690;0000-2400;;B;Rádio Clube do Pará;P;B;\r\n"
                             "6070;0000-2400;;D;Radio Été;F;D;\r\n";
    EXPECT_EQ(schedule_text_to_utf8(latin1), utf8);
    EXPECT_EQ(schedule_text_to_utf8(utf8), utf8);
    // Windows-1252's printable characters at 0x80-0x9F, and its five holes as C1 controls.
    EXPECT_EQ(windows1252_to_utf8("\x80\x93\x94\x9C\xFF"), "€“”œÿ");
    EXPECT_EQ(windows1252_to_utf8("\x81\x8D\x8F\x90\x9D"), "\u0081\u008D\u008F\u0090\u009D");
    // Every byte gives valid UTF-8.
    std::string all;
    for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
    EXPECT_TRUE(is_valid_utf8(windows1252_to_utf8(all)));
}

TEST(OnAir, WindowsAtTheHourAndMinute) {
    struct Case {
        const char* time;
        int hour, minute;
        bool on_air;
    };
    const Case cases[] = {
        {"2300-0100", 23, 30, true},
        {"0000-2400", 23, 30, true},
        {"1200-1300", 23, 30, false},
        {"0900", 23, 30, false},
        {"abc-2400", 23, 30, true},
        {"2300-0100", 0, 59, true},
        {"2300-0100", 1, 0, true},
        {"2300-0100", 1, 1, false},
        {"2300-0100", 22, 59, false},
        {"1200-1300", 12, 0, true},
        {"1200-1300", 13, 0, true},
        {"1200-1300", 13, 1, false},
        {"0000-2400", 0, 0, true},
        {"1200-1300-1400", 12, 30, false},
        {"+1200-1300", 12, 30, true}, // " 1300" is no number: 0, so 1200-0000 crosses midnight
        {"1200- 1300", 11, 0, false},
        {"1200- 1300", 23, 59, true},
        {"", 12, 0, false},
        {"-", 0, 0, true},
        {"99999999999-2400", 12, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.time) + " at " + std::to_string(c.hour) + ":" + std::to_string(c.minute));
        EXPECT_EQ(is_on_air(c.time, c.hour, c.minute), c.on_air);
    }
}

} // namespace
} // namespace kestrane
