/*
 * Tests SweepAssembly by decoding scope frames with decode_frame and passing each ScopeDivision to
 * add(), keeping every line that add returns. The frames are either built by division_frame or
 * read from a recorded capture, which extract_frames splits in 97-byte reads. The cases cover
 * whole ten-division sweeps, a lost first division, odd division numbers, reuse of the point
 * storage, the size bound and real data.
 */
#include "comm/civ_codec.h"
#include "comm/frame_extractor.h"
#include "comm/sweep_assembly.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <numeric>
#include <vector>

namespace kestrane {
namespace {

using civ::Bytes;

// A waveform frame as the radio sends it, with `points` data bytes.
Bytes division_frame(std::uint8_t division, std::size_t points, std::uint8_t sub = 0x00,
                     std::uint8_t fill = 0x10) {
    // The byte after 0x27 is the sub value the tests vary. Data bytes are (fill + i) % 161, so
    // they stay within 0..160 and the first one equals fill.
    Bytes f{0xFE, 0xFE, 0xE0, 0x94, 0x27, sub, 0x00, division, 0x11};
    for (std::size_t i = 0; i < points; ++i) f.push_back(static_cast<std::uint8_t>((fill + i) % 161));
    f.push_back(0xFD);
    return f;
}

// Feeds frames through the decoder into the assembly, collecting the lines sent.
struct Feed {
    SweepAssembly sweep;
    std::vector<std::vector<std::uint8_t>> lines;

    void frame(const Bytes& f) {
        const civ::Decoded d = civ::decode_frame(f, false);
        // Any frame that does not decode as a ScopeDivision is ignored.
        if (const auto* division = std::get_if<civ::ScopeDivision>(&d))
            if (auto line = sweep.add(*division)) lines.push_back(line->points);
    }
};

// Divisions 02 to 11 in BCD, so 09 is followed by 0x10, not 0x0A.
constexpr std::uint8_t kDataDivisions[] = {0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x10, 0x11};

TEST(SweepAssembly, OneSweepOfTenDivisions) {
    Feed feed;
    feed.frame(division_frame(0x01, 13)); // the first division's own bytes are not points
    for (std::uint8_t d : kDataDivisions) {
        EXPECT_TRUE(feed.lines.empty());
        feed.frame(division_frame(d, 50, 0x00, d));
    }
    // Ten divisions of 50 points give 500. Division 11 is the tenth, so its first point is at 9 ×
    // 50 = 450, and fill = d makes that point 0x11.
    ASSERT_EQ(feed.lines.size(), 1u);
    ASSERT_EQ(feed.lines[0].size(), 500u);
    EXPECT_EQ(feed.lines[0][0], 0x02);   // first point of division 02
    EXPECT_EQ(feed.lines[0][450], 0x11); // first point of division 11
}

TEST(SweepAssembly, LostFirstDivisionAppendsToPreviousSweep) {
    Feed feed;
    feed.frame(division_frame(0x01, 0));
    for (std::uint8_t d : kDataDivisions) feed.frame(division_frame(d, 10));
    // No new 01 comes before this run, so its 100 points are added after the first sweep's 100,
    // making 200.
    for (std::uint8_t d : kDataDivisions) feed.frame(division_frame(d, 10, 0x00, 0x50));
    ASSERT_EQ(feed.lines.size(), 2u);
    EXPECT_EQ(feed.lines[0].size(), 100u);
    ASSERT_EQ(feed.lines[1].size(), 200u);
    EXPECT_TRUE(std::equal(feed.lines[0].begin(), feed.lines[0].end(), feed.lines[1].begin()));
    // A first division starts afresh.
    feed.frame(division_frame(0x01, 0));
    // After a fresh 01, a single division 11 with 7 points sends exactly those 7.
    feed.frame(division_frame(0x11, 7));
    ASSERT_EQ(feed.lines.size(), 3u);
    EXPECT_EQ(feed.lines[2].size(), 7u);
}

TEST(SweepAssembly, EdgeCases) {
    struct Case {
        const char* name;
        std::vector<Bytes> frames;
        std::vector<std::size_t> line_sizes;
    };
    // For the second last division, 4 + 1 = 5 points are sent, then 1 more is added and 6 are
    // sent. For the unordered case, 3 + 3 + 3 = 9.
    const Case cases[] = {
        {"last division without data sends what was collected",
         {division_frame(0x01, 0), division_frame(0x02, 50), division_frame(0x11, 0)},
         {50}},
        {"last division right after the first sends nothing",
         {division_frame(0x01, 0), division_frame(0x11, 0)},
         {}},
        {"scope on/off replies yield no line",
         {division_frame(0x01, 0), division_frame(0x02, 5), division_frame(0x11, 5, 0x10),
          division_frame(0x11, 5, 0x11)},
         {}},
        {"non-BCD division numbers are refused with their data",
         {division_frame(0x01, 0), division_frame(0x0A, 3), division_frame(0x0F, 4), division_frame(0x11, 1)},
         {1}},
        {"division 00 and above 11 are ignored",
         {division_frame(0x01, 0), division_frame(0x00, 9), division_frame(0x12, 9), division_frame(0xFF, 9),
          division_frame(0x11, 2)},
         {2}},
        {"a second last division resends with its own data",
         {division_frame(0x01, 0), division_frame(0x02, 4), division_frame(0x11, 1), division_frame(0x11, 1)},
         {5, 6}},
        {"divisions are not checked for order",
         {division_frame(0x01, 0), division_frame(0x05, 3), division_frame(0x02, 3), division_frame(0x11, 3)},
         {9}},
    };
    for (const Case& c : cases) {
        Feed feed;
        for (const Bytes& f : c.frames) feed.frame(f);
        std::vector<std::size_t> sizes;
        for (const auto& line : feed.lines) sizes.push_back(line.size());
        EXPECT_EQ(sizes, c.line_sizes) << c.name;
    }
}

TEST(SweepAssembly, AccumulatorIsReusedNotReallocated) {
    Feed feed;
    for (int sweep = 0; sweep < 3; ++sweep) {
        feed.frame(division_frame(0x01, 0));
        for (std::uint8_t d : kDataDivisions) feed.frame(division_frame(d, 50));
    }
    // Three sweeps have settled the capacity, so the fourth must fill the same buffer without a
    // reallocation.
    const std::uint8_t* storage = feed.sweep.points().data();
    const std::size_t capacity = feed.sweep.points().capacity();
    feed.frame(division_frame(0x01, 0));
    for (std::uint8_t d : kDataDivisions) feed.frame(division_frame(d, 50));
    EXPECT_EQ(feed.sweep.points().data(), storage);
    EXPECT_EQ(feed.sweep.points().capacity(), capacity);
    EXPECT_EQ(feed.lines.size(), 4u);
}

TEST(SweepAssembly, NeverGrowsWithoutBound) {
    // A stream whose first divisions never arrive.
    Feed feed;
    // 2000 frames × 50 points would be 100000 points if nothing capped the accumulator.
    for (int i = 0; i < 2000; ++i) feed.frame(division_frame(0x11, 50));
    EXPECT_LE(feed.sweep.points().size(), kMaxSweepPoints);
    for (const auto& line : feed.lines) EXPECT_LE(line.size(), kMaxSweepPoints);
}

TEST(SweepAssembly, RealRadioFrames) {
    std::ifstream in(KESTRANE_TEST_DATA "/ic7300-scope/ic7300_scope_27_00_sweeps.bin", std::ios::binary);
    ASSERT_TRUE(in) << "missing scope capture";
    std::vector<std::uint8_t> stream((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Checking the size makes a changed or truncated capture fail here rather than in the counts
    // below.
    ASSERT_EQ(stream.size(), 42984u);

    // Delivered in chunks of odd sizes, as reads would.
    Feed feed;
    std::vector<std::uint8_t> pending;
    std::size_t frames = 0;
    // Reads of 97 bytes split frames across boundaries. extract_frames removes only whole frames
    // from pending, so pending is empty at the end only if the capture ends on a frame boundary.
    for (std::size_t at = 0; at < stream.size(); at += 97) {
        const std::size_t n = std::min<std::size_t>(97, stream.size() - at);
        pending.insert(pending.end(), stream.begin() + at, stream.begin() + at + n);
        extract_frames(pending, [&](std::span<const std::uint8_t> f) {
            ++frames;
            feed.frame(Bytes(f.begin(), f.end()));
        });
    }
    // 792 frames make 72 lines, 11 frames each: the first division plus ten data divisions, giving
    // 475 points per line.
    EXPECT_EQ(frames, 792u);
    EXPECT_TRUE(pending.empty());
    ASSERT_EQ(feed.lines.size(), 72u);
    for (const auto& line : feed.lines) {
        EXPECT_EQ(line.size(), 475u);
        EXPECT_LE(*std::max_element(line.begin(), line.end()), 160);
    }
}

} // namespace
} // namespace kestrane
