/*
 * Tests extract_frames by appending each simulated read to one growing buffer, then comparing the
 * frames cut out and the bytes left pending. A table of cases covers reads split inside a frame or
 * its start marker, noise, wake-up runs of FE, truncated frames and echoes. Further tests feed a
 * stream one byte per read, and check the kMaxPendingBytes limit: an unfinished start is given up
 * past it, a frame start near the end survives trimming, and the buffer stays bounded on endless
 * junk.
 */
#include "comm/civ_codec.h"
#include "comm/frame_extractor.h"

#include <gtest/gtest.h>

#include <vector>

namespace kestrane {
namespace {

using civ::Bytes;

// Sample frames that each begin FE FE and end FD. They are used alone and joined back to back.
const Bytes kFrequencyReply{0xFE, 0xFE, 0xE0, 0x94, 0x03, 0x00, 0x40, 0x07, 0x14, 0x00, 0xFD};
const Bytes kOk{0xFE, 0xFE, 0xE0, 0x94, 0xFB, 0xFD};
const Bytes kSMeterReply{0xFE, 0xFE, 0xE0, 0x94, 0x15, 0x02, 0x01, 0x20, 0xFD};

Bytes join(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

// A receive buffer fed read by read, recording the frames cut out.
struct RxBuffer {
    Bytes buffer;
    std::vector<Bytes> frames;

    // Appends first, then extracts: extract_frames trims buffer in place, so whatever is left
    // afterwards is what the extractor keeps pending for the next read.
    void read(const Bytes& bytes) {
        buffer.insert(buffer.end(), bytes.begin(), bytes.end());
        extract_frames(buffer,
                       [this](std::span<const std::uint8_t> f) { frames.emplace_back(f.begin(), f.end()); });
    }
};

TEST(FrameExtractor, ReadsAsTheyCome) {
    struct Case {
        const char* name;
        std::vector<Bytes> reads;
        std::vector<Bytes> frames;
        Bytes left;
    };
    // Each case lists its reads in order, the frames expected in order, and the exact bytes
    // expected to remain pending after the last read.
    const Case cases[] = {
        {"frame split across two reads",
         {{0xFE, 0xFE, 0xE0, 0x94, 0x03}, {0x00, 0x40, 0x07, 0x14, 0x00, 0xFD}},
         {kFrequencyReply},
         {}},
        {"split inside the start marker", {{0xFE}, {0xFE, 0xE0, 0x94, 0xFB, 0xFD}}, {kOk}, {}},
        {"noise before a frame goes with it", {join({{0x12, 0x00, 0xFD, 0x33, 0xFE}, kOk})}, {kOk}, {}},
        {"two frames in one read, in order",
         {join({kFrequencyReply, kSMeterReply})},
         {kFrequencyReply, kSMeterReply},
         {}},
        {"a frame and the start of the next", {join({kOk, {0xFE, 0xFE, 0xE0}})}, {kOk}, {0xFE, 0xFE, 0xE0}},
        {"wake-up run before a frame", {join({Bytes(150, 0xFE), kOk})}, {kOk}, {}},
        {"truncated frame does not swallow the next",
         {join({{0xFE, 0xFE, 0xE0, 0x94, 0x15, 0x02, 0x01}, kOk})},
         {kOk},
         {}},
        {"echo is cut out like any frame",
         {join({{0xFE, 0xFE, 0x94, 0xE0, 0x03, 0xFD}, kFrequencyReply})},
         {{0xFE, 0xFE, 0x94, 0xE0, 0x03, 0xFD}, kFrequencyReply},
         {}},
        {"noise without a start marker is dropped", {{0x01, 0x02, 0xFD, 0x03}}, {}, {}},
        {"a last FE may begin a marker", {{0x01, 0x02, 0xFE}}, {}, {0xFE}},
        {"short incomplete frame waits",
         {{0x55, 0xFE, 0xFE, 0xE0, 0x94, 0x03}},
         {},
         {0x55, 0xFE, 0xFE, 0xE0, 0x94, 0x03}},
        {"FD before the marker is noise", {{0xFD, 0xFE, 0xFE, 0xFD}}, {{0xFE, 0xFE, 0xFD}}, {}},
    };
    for (const Case& c : cases) {
        RxBuffer rx;
        // Feeds the reads one at a time, as a port would deliver them.
        for (const Bytes& r : c.reads) rx.read(r);
        EXPECT_EQ(rx.frames, c.frames) << c.name;
        EXPECT_EQ(rx.buffer, c.left) << c.name;
    }
}

TEST(FrameExtractor, EveryByteSplit) {
    const Bytes stream = join({{0x77}, kFrequencyReply, kOk, {0x01, 0x02}, kSMeterReply});
    RxBuffer rx;
    // One byte per read puts a split at every position of the stream, including inside every start
    // marker and just before every FD.
    for (std::uint8_t b : stream) rx.read({b});
    EXPECT_EQ(rx.frames, (std::vector<Bytes>{kFrequencyReply, kOk, kSMeterReply}));
    EXPECT_TRUE(rx.buffer.empty());
}

TEST(FrameExtractor, StartWithoutEndIsGivenUpPastLimit) {
    // FE FE, then more than 1024 bytes without FD: the start is given up.
    Bytes read1{0xFE, 0xFE, 0xE0, 0x94};
    // Sized to exactly kMaxPendingBytes: the 4-byte start followed by 0x42 filler, with no FD
    // anywhere.
    read1.resize(kMaxPendingBytes, 0x42);
    RxBuffer rx;
    rx.read(read1);
    // Within the limit the start is kept.
    EXPECT_EQ(rx.buffer.size(), kMaxPendingBytes);
    EXPECT_EQ(rx.buffer[0], 0xFE);
    // This single byte pushes the pending data one byte past the limit.
    rx.read({0x42});
    EXPECT_TRUE(rx.frames.empty());
    EXPECT_LE(rx.buffer.size(), kMaxPendingBytes);
    // The FD now closing the abandoned frame does not revive it; the next frame is read.
    rx.read(join({{0x00, 0xFD}, kOk}));
    EXPECT_EQ(rx.frames, std::vector<Bytes>{kOk});
}

TEST(FrameExtractor, PendingFrameAtTheEndSurvivesTheLimit) {
    // Junk holding start markers but no FD, then the beginning of a real frame.
    Bytes junk;
    // 400 repeats of FE FE 11 make 1200 bytes of markers that never close, which forces trimming
    // before the real frame start.
    for (int i = 0; i < 400; ++i) junk.insert(junk.end(), {0xFE, 0xFE, 0x11});
    RxBuffer rx;
    rx.read(join({junk, {0xFE, 0xFE, 0xE0, 0x94, 0x03, 0x00}}));
    EXPECT_LE(rx.buffer.size(), kMaxPendingBytes);
    rx.read({0x40, 0x07, 0x14, 0x00, 0xFD});
    EXPECT_EQ(rx.frames, std::vector<Bytes>{kFrequencyReply});

    // Noise without markers, then a frame start, crossing the limit in one read.
    RxBuffer rx2;
    rx2.read({0x11, 0xFE});
    // The buffer already holds 11 FE. This read adds kMaxPendingBytes - 6 filler bytes plus the
    // 6-byte start, so the buffer reaches kMaxPendingBytes + 2 and only the final 6 bytes may
    // remain.
    Bytes read(kMaxPendingBytes - 6, 0x11);
    read.insert(read.end(), {0xFE, 0xFE, 0xE0, 0x94, 0x03, 0x00});
    rx2.read(read);
    EXPECT_EQ(rx2.buffer, (Bytes{0xFE, 0xFE, 0xE0, 0x94, 0x03, 0x00}));
    rx2.read({0x40, 0x07, 0x14, 0x00, 0xFD});
    EXPECT_EQ(rx2.frames, std::vector<Bytes>{kFrequencyReply});
}

TEST(FrameExtractor, BufferStaysBoundedOnEndlessJunk) {
    // Three kinds of junk: all FE, all zero, and one start marker followed by filler. Each kind is
    // read 200 times.
    const Bytes patterns[] = {Bytes(1024, 0xFE), Bytes(1024, 0x00), [] {
                                  Bytes b{0xFE, 0xFE};
                                  b.resize(1024, 0x33);
                                  return b;
                              }()};
    for (const Bytes& pattern : patterns) {
        RxBuffer rx;
        for (int i = 0; i < 200; ++i) {
            rx.read(pattern);
            // ASSERT stops at the first read that leaves too much pending.
            ASSERT_LE(rx.buffer.size(), kMaxPendingBytes);
        }
        EXPECT_TRUE(rx.frames.empty());
    }
}

} // namespace
} // namespace kestrane
