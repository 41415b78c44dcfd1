// The axis carried by each sweep's first division: decoded from the real
// radio's frames, from centre-mode headers, and refused when it places nothing.
#include "comm/civ_codec.h"
#include "comm/frame_extractor.h"
#include "comm/sweep_assembly.h"
#include "comm/sweep_header.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <vector>

namespace kestrane {
namespace {

using civ::Bytes;

// Reads the whole capture file as raw bytes. If the file cannot be opened, the vector comes back
// empty, and the first assertion of the test below reports that as a missing capture.
std::vector<std::uint8_t> real_capture() {
    std::ifstream in(KESTRANE_TEST_DATA "/ic7300-scope/ic7300_scope_27_00_sweeps.bin", std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(SweepHeader, TheRealRadioSendsItsFixedRangeInEveryFirstDivision) {
    const std::vector<std::uint8_t> stream = real_capture();
    ASSERT_FALSE(stream.empty()) << "missing scope capture";
    // extract_frames works on its own copy of the stream, named pending, so the bytes as read stay
    // unchanged in stream.
    std::vector<std::uint8_t> pending(stream.begin(), stream.end());
    SweepAssembly sweep;
    std::size_t headers = 0, lines = 0;
    // The ASSERT_NE inside this lambda returns only from the lambda. A frame that does not decode
    // to a scope division fails the test, but the remaining frames are still extracted.
    extract_frames(pending, [&](std::span<const std::uint8_t> frame) {
        const civ::Decoded decoded = civ::decode_frame(frame, false);
        const auto* division = std::get_if<civ::ScopeDivision>(&decoded);
        ASSERT_NE(division, nullptr);
        // Only the first division is expected to carry the header, and it must be exactly
        // kSweepHeaderSize bytes. Every header in this capture decodes to the same fixed range,
        // 1800000 to 2000000.
        if (division->division == kFirstDivision) {
            ++headers;
            EXPECT_EQ(division->data.size(), civ::kSweepHeaderSize);
            EXPECT_EQ(civ::decode_sweep_header(division->data),
                      (ScopeAxis{ScopeMode::Fixed, 1800000, 2000000, false}));
        }
        // add returns a line only when a division completes a sweep. That line must carry the axis
        // decoded from its own sweep's header.
        if (auto line = sweep.add(*division)) {
            ++lines;
            EXPECT_EQ(line->axis, (ScopeAxis{ScopeMode::Fixed, 1800000, 2000000, false}));
        }
    });
    // The two counts being equal means every sweep in the capture was whole: 72 headers opened 72
    // sweeps, and each sweep produced one line.
    EXPECT_EQ(headers, 72u);
    EXPECT_EQ(lines, 72u);
}

TEST(SweepHeader, CentreModeAndHeadersThatPlaceNothing) {
    struct Case {
        const char* name;
        Bytes data; // the first division's bytes after the division count
        // An empty optional means the header is refused. For Centre the two numbers are the centre
        // and the half span (14074000 and 25000 for +/-25 kHz); for Fixed they are the lower and
        // upper edges. The flag is set only in the out-of-range case.
        std::optional<ScopeAxis> axis;
    };
    const Case cases[] = {
        {"centre 14.074 MHz, +/-25 kHz",
         {0x00, 0x00, 0x40, 0x07, 0x14, 0x00, 0x00, 0x50, 0x02, 0x00, 0x00, 0x00},
         ScopeAxis{ScopeMode::Centre, 14074000, 25000, false}},
        {"centre, out of range",
         {0x00, 0x00, 0x00, 0x10, 0x07, 0x00, 0x00, 0x50, 0x00, 0x00, 0x00, 0x01},
         ScopeAxis{ScopeMode::Centre, 7100000, 5000, true}},
        {"fixed 50.000-50.500 MHz",
         {0x01, 0x00, 0x00, 0x00, 0x50, 0x00, 0x00, 0x00, 0x50, 0x50, 0x00, 0x00},
         ScopeAxis{ScopeMode::Fixed, 50000000, 50500000, false}},
        {"longer than the header: the rest is not read",
         {0x01, 0x00, 0x00, 0x80, 0x01, 0x00, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x77},
         ScopeAxis{ScopeMode::Fixed, 1800000, 2000000, false}},
        {"no header (older firmware)", {}, std::nullopt},
        {"one byte short", {0x00, 0x00, 0x40, 0x07, 0x14, 0x00, 0x00, 0x50, 0x02, 0x00, 0x00}, std::nullopt},
        {"unknown mode",
         {0x02, 0x00, 0x40, 0x07, 0x14, 0x00, 0x00, 0x50, 0x02, 0x00, 0x00, 0x00},
         std::nullopt},
        {"a digit that is not BCD",
         {0x00, 0x0A, 0x40, 0x07, 0x14, 0x00, 0x00, 0x50, 0x02, 0x00, 0x00, 0x00},
         std::nullopt},
        {"zero half span",
         {0x00, 0x00, 0x40, 0x07, 0x14, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00},
         std::nullopt},
        {"edges the wrong way round",
         {0x01, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x80, 0x01, 0x00, 0x00},
         std::nullopt},
        {"equal edges",
         {0x01, 0x00, 0x00, 0x80, 0x01, 0x00, 0x00, 0x00, 0x80, 0x01, 0x00, 0x00},
         std::nullopt},
    };
    // Each case names itself on failure, so a broken case can be told apart from the other ten.
    for (const Case& c : cases) EXPECT_EQ(civ::decode_sweep_header(c.data), c.axis) << c.name;
}

// Builds a complete frame ending in 0xFD around a division number and its data, so the test below
// can feed divisions that were never captured. The data may be empty, as for a first division
// without a header.
Bytes division_frame(std::uint8_t division, const Bytes& data) {
    Bytes f{0xFE, 0xFE, 0xE0, 0x94, 0x27, 0x00, 0x00, division, 0x11};
    // Reserved first: mingw's GCC 12 otherwise warns, wrongly, that the insert
    // writes past the nine bytes.
    f.reserve(f.size() + data.size() + 1);
    f.insert(f.end(), data.begin(), data.end());
    f.push_back(0xFD);
    return f;
}

TEST(SweepHeader, EachLineCarriesTheAxisOfItsOwnSweep) {
    const Bytes centre = {0x00, 0x00, 0x40, 0x07, 0x14, 0x00, 0x00, 0x50, 0x02, 0x00, 0x00, 0x00};
    SweepAssembly sweep;
    std::vector<ev::SpectrumLine> lines;
    // std::get throws if the frame does not decode to a scope division, which fails the test
    // instead of letting it pass silently.
    auto feed = [&](const Bytes& f) {
        const civ::Decoded d = civ::decode_frame(f, false);
        if (auto line = sweep.add(std::get<civ::ScopeDivision>(d))) lines.push_back(*line);
    };
    // The first sweep is a header division, then 50 and 25 points from divisions 0x02 and 0x11.
    // The line appears only when division 0x11 arrives.
    feed(division_frame(0x01, centre));
    feed(division_frame(0x02, Bytes(50, 9)));
    feed(division_frame(0x11, Bytes(25, 9)));
    // The next sweep's first division is lost: its line keeps the axis it follows.
    feed(division_frame(0x02, Bytes(50, 9)));
    feed(division_frame(0x11, Bytes(25, 9)));
    // A first division without a header: the line has no axis.
    feed(division_frame(0x01, {}));
    feed(division_frame(0x11, Bytes(25, 9)));
    // There is one line for each division 0x11 fed, three in all; divisions 0x01 and 0x02 never
    // emit a line here.
    ASSERT_EQ(lines.size(), 3u);
    const ScopeAxis axis{ScopeMode::Centre, 14074000, 25000, false};
    EXPECT_EQ(lines[0].axis, axis);
    // The 75 points are 50 + 25; the header division adds none.
    EXPECT_EQ(lines[0].points.size(), 75u);
    EXPECT_EQ(lines[1].axis, axis);
    // An empty first division clears the axis instead of keeping the previous sweep's, unlike the
    // lost first division above.
    EXPECT_EQ(lines[2].axis, std::nullopt);
}

} // namespace
} // namespace kestrane
