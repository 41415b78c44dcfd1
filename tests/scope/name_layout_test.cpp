// The names on the spectrum: placed under their ticks on two rows, never over
// each other, shortened or left as a bare tick when there is no room.
#include "scope/name_layout.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace kestrane {
namespace {

// 6 points per character, "…" one character.
float six_per_character(std::string_view text) {
    // Counts only the bytes whose top two bits are not 10, so each UTF-8 character counts once:
    // the three-byte "…" and the two-byte "É" are 6 points each.
    return 6.0f * static_cast<float>(std::count_if(text.begin(), text.end(), [](char c) {
               return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
           }));
}

// A display 10 kHz wide over 100 points: 100 Hz a point.
constexpr ScopeRange kRange{7005000, 10000};
// 100 points wide, two rows, and 2 points of gap between labels on a row, the gap the overlap
// check below uses.
constexpr NameLayoutSpace kTwoRows{100.0f, 2, 2.0f};

// A row of -1 is a bare tick with empty text; left is compared only for placed labels.
struct Expected {
    float tick_x;
    int row;
    float left;
    const char* text;
};

TEST(NameLayout, PlacesStacksAndShortensWithoutOverlap) {
    struct Case {
        const char* name;
        std::vector<NameEntry> entries;
        NameLayoutSpace space;
        // Results come sorted by tick whatever the entries' order: in the crowded case, D at
        // 7007000 is listed before C at 7008000.
        std::vector<Expected> placed; // left to right
    };
    // Ticks fall at (Hz - 7000000) / 100, so 7004000 is x = 40. AAAA, 24 points wide, centred
    // there spans 28 to 52. BBBB at 50 would have to start at 54 to keep the gap, which is past
    // its own tick, so it goes to row 1. At 65 it can start at 54 and still cover its tick.
    const Case cases[] = {
        {"apart: both whole on the first row, centred on their ticks",
         {{7002000, "AAAA"}, {7008000, "BBBB"}},
         kTwoRows,
         {{20, 0, 8, "AAAA"}, {80, 0, 68, "BBBB"}}},
        {"close: the second is stacked on the second row",
         {{7004000, "AAAA"}, {7005000, "BBBB"}},
         kTwoRows,
         {{40, 0, 28, "AAAA"}, {50, 1, 38, "BBBB"}}},
        {"close but room to its right: pushed right, still over its tick",
         {{7004000, "AAAA"}, {7006500, "BBBB"}},
         kTwoRows,
         {{40, 0, 28, "AAAA"}, {65, 0, 54, "BBBB"}}},
        {"four at one place: two whole on the two rows, then bare ticks",
         {{7005000, "AAAAAAAAAA"}, {7005000, "BBBBBBBBBB"}, {7005000, "CCCCCCCCCC"}, {7005000, "DDDD"}},
         kTwoRows,
         {{50, 0, 20, "AAAAAAAAAA"}, {50, 1, 20, "BBBBBBBBBB"}, {50, -1, 50, ""}, {50, -1, 50, ""}}},
        {"crowded on both rows: shortened into the room left",
         {{7001000, "AAAAAAAAAA"},
          {7001500, "BBBBBBBBBB"},
          {7008000, "CC"},
          {7007000, "DDDDDDDDDDDDDDDDDDDD"}},
         kTwoRows,
         {{10, 0, 0, "AAAAAAAAAA"}, {15, 1, 0, "BBBBBBBBBB"}, {70, 0, 62, "DDDDD…"}, {80, 1, 74, "CC"}}},
        {"the edges: labels held inside the display",
         {{7000000, "LEFT"}, {7010000, "RIGHT"}},
         kTwoRows,
         {{0, 0, 0, "LEFT"}, {100, 0, 70, "RIGHT"}}},
        {"outside the range: left out",
         {{6999999, "BELOW"}, {7010001, "ABOVE"}, {7005000, "IN"}},
         kTwoRows,
         {{50, 0, 44, "IN"}}},
        {"wider than the display: shortened to it",
         {{7005000, std::string(30, 'W')}},
         kTwoRows,
         {{50, 0, 2, "WWWWWWWWWWWWWWW…"}}},
        {"one row only: stacking becomes shortening, or a bare tick when the row is taken over it",
         {{7004000, "AAAA"}, {7005500, "BBBBBBBBBB"}, {7005300, "CCCC"}},
         NameLayoutSpace{100.0f, 1, 2.0f},
         {{40, 0, 28, "AAAA"}, {53, -1, 53, ""}, {55, 0, 54, "BBBBBB…"}}},
        {"a name in two-byte characters is cut between characters",
         {{7004000, "AAAA"}, {7004500, "AAAA"}, {7006000, "Émetteur éloigné très"}},
         kTwoRows,
         {{40, 0, 28, "AAAA"}, {45, 1, 33, "AAAA"}, {60, 0, 54, "Émette…"}}},
    };
    // In the one-row case, CCCC's tick at 53 lies inside AAAA's end plus gap (52 + 2), so it stays
    // bare. BBBBBBBBBB starting at 54 has 46 points to the edge: seven characters of 6 points, six
    // letters and the ellipsis, 42 in all.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto placed = layout_names(kRange, c.entries, c.space, six_per_character);
        // The sizes must match before the loop indexes the expected list.
        ASSERT_EQ(placed.size(), c.placed.size());
        for (std::size_t i = 0; i < placed.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_FLOAT_EQ(placed[i].tick_x, c.placed[i].tick_x);
            EXPECT_EQ(placed[i].row, c.placed[i].row);
            EXPECT_EQ(placed[i].text, c.placed[i].text);
            if (placed[i].row >= 0) {
                EXPECT_FLOAT_EQ(placed[i].left, c.placed[i].left);
            }
        }
        // Whatever the case: inside the display, over its own tick, never over another.
        for (const PlacedName& p : placed) {
            if (p.row < 0) continue;
            // The width reported must equal the measure of the text actually shown, shortened or
            // not.
            EXPECT_FLOAT_EQ(p.width, six_per_character(p.text));
            EXPECT_GE(p.left, 0.0f);
            EXPECT_LE(p.left + p.width, c.space.width);
            // The left edge lies at or before the tick and the right edge at or after it, so the
            // label spans its tick.
            EXPECT_LE(p.left, p.tick_x);
            EXPECT_GE(p.left + p.width, p.tick_x);
            for (const PlacedName& q : placed)
                if (&p != &q && q.row == p.row) {
                    // Two labels on one row must be separated by at least the gap, in either
                    // order.
                    EXPECT_TRUE(p.left + p.width + c.space.gap <= q.left ||
                                q.left + q.width + c.space.gap <= p.left)
                        << p.text << " and " << q.text;
                }
        }
    }
}

TEST(NameLayout, NoWidthOrNoRowsPlacesNoLabel) {
    const std::vector<NameEntry> one = {{7005000, "AAAA"}};
    // No span: nothing is placed, not even a bare tick.
    EXPECT_TRUE(layout_names(ScopeRange{7005000, 0}, one, kTwoRows, six_per_character).empty());
    // No rows: the entry still comes back, as a bare tick.
    const auto bare = layout_names(kRange, one, NameLayoutSpace{100.0f, 0, 2.0f}, six_per_character);
    ASSERT_EQ(bare.size(), 1u);
    EXPECT_EQ(bare[0].row, -1);
    // A display 0 points wide: the entry comes back with empty text.
    EXPECT_TRUE(layout_names(kRange, one, NameLayoutSpace{0.0f, 2, 2.0f}, six_per_character)[0].text.empty());
}

} // namespace
} // namespace kestrane
