// A long seeded stream of good frames, truncated frames, line noise and endless
// runs without an end of message, read in chunks of any size: nothing may crash
// or grow without bound, and every intact reply must still come out, in order.
#include "comm/civ_codec.h"
#include "comm/reply_intake.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <random>

namespace kestrane {
namespace {

using civ::Bytes;

// Reads the item count from the KESTRANE_FUZZ_FRAMES environment variable as a decimal number,
// defaulting to a million; strtoull yields 0 for text with no leading digits, which makes the
// stream empty.
std::size_t frames_wanted() {
    if (const char* env = std::getenv("KESTRANE_FUZZ_FRAMES")) return std::strtoull(env, nullptr, 10);
    return 1'000'000;
}

// Every byte and every expected event comes from one mt19937 with a fixed seed, so a given seed
// always rebuilds the same stream; the test's chunk sizes are drawn from the same generator
// through pick.
class StreamMaker {
  public:
    explicit StreamMaker(std::uint32_t seed) : rng_(seed) {}

    // Appends one item to `out`; returns the event an intact reply must yield.
    std::optional<RadioEvent> item(Bytes& out) {
        // Out of 100: 55 are replies, 15 scope divisions, 8 truncated frames, 12 bursts of noise,
        // 5 command frames, 3 wake-up runs and 2 endless runs.
        const int kind = pick(100);
        if (kind < 55) return reply(out);
        if (kind < 70) {
            scope_division(out);
            return std::nullopt;
        }
        if (kind < 78) {
            Bytes whole;
            if (pick(2))
                reply(whole);
            else
                scope_division(whole);
            // Keeps 1 to size-1 bytes, so the final FD is always dropped; a 10-byte reply keeps
            // between 1 and 9. No event is expected, even when a reply was built.
            whole.resize(1 + pick(static_cast<int>(whole.size()) - 1)); // cut before its FD
            append(out, whole);
            return std::nullopt;
        }
        if (kind < 90) {
            noise(out, 1 + pick(40));
            return std::nullopt;
        }
        if (kind < 95) {
            echo(out);
            return std::nullopt;
        }
        if (kind < 98) {
            out.insert(out.end(), 150, 0xFE); // a wake-up run ahead of the next frame
            return std::nullopt;
        }
        endless_run(out);
        return std::nullopt;
    }

    // Uniform in [0, n-1]; n <= 0 returns 0 instead of building a distribution with an empty
    // range.
    int pick(int n) { return n <= 0 ? 0 : std::uniform_int_distribution<int>(0, n - 1)(rng_); }

  private:
    static void append(Bytes& out, const Bytes& b) { out.insert(out.end(), b.begin(), b.end()); }
    std::uint8_t bcd2(int v) { return static_cast<std::uint8_t>(((v / 10) << 4) | (v % 10)); }
    std::uint8_t to(int dest) { return dest ? 0xE0 : 0x00; }

    // Frame layout: FE FE, then 0xE0 (or 0x00 when broadcast), 0x94, the body, FD.
    void put(Bytes& out, std::initializer_list<std::uint8_t> body, bool broadcast = false) {
        out.insert(out.end(), {0xFE, 0xFE, to(!broadcast), 0x94});
        out.insert(out.end(), body);
        out.push_back(0xFD);
    }

    // Chooses one of twelve reply shapes and returns the event the decoder must produce from it.
    // The level is one random value from 0 to 255, sent through encode_level and expected back raw
    // in the event.
    std::optional<RadioEvent> reply(Bytes& out) {
        const int level = pick(256);
        const auto lvl = civ::encode_level(static_cast<std::uint8_t>(level));
        const auto u8 = static_cast<std::uint8_t>(level);
        switch (pick(12)) {
        case 0: {
            // Ranges from 30000 to 30000 + 74770000 = 74800000 Hz, the same bounds that emit
            // asserts on every Frequency event.
            const std::uint64_t hz = 30000 + static_cast<std::uint64_t>(pick(74770001));
            const auto f = civ::encode_frequency(hz);
            const bool broadcast = pick(2);
            // The broadcast form uses 0x00 as the first body byte along with the broadcast
            // address; both forms expect the same Frequency event.
            put(out, {static_cast<std::uint8_t>(broadcast ? 0x00 : 0x03), f[0], f[1], f[2], f[3], f[4]},
                broadcast);
            return ev::Frequency{hz};
        }
        case 1: {
            constexpr std::uint8_t modes[] = {0, 1, 2, 3, 5};
            const std::uint8_t mode = modes[pick(5)];
            const auto filter = static_cast<std::uint8_t>(1 + pick(3));
            // Half the mode replies leave out the data byte, and those expect data false.
            if (pick(2)) {
                put(out, {0x04, mode, filter});
                return ev::ModeInfo{mode, filter, false};
            }
            const bool data = pick(2);
            put(out, {0x04, mode, static_cast<std::uint8_t>(data), filter});
            return ev::ModeInfo{mode, filter, data};
        }
        case 2: {
            const auto vfo = static_cast<std::uint8_t>(pick(2));
            put(out, {0x07, vfo});
            return ev::ActiveVfo{vfo};
        }
        case 3: {
            constexpr std::uint8_t ids[] = {0x02, 0x11, 0x12, 0x13, 0x14};
            const std::uint8_t id = ids[pick(5)];
            put(out, {0x15, id, lvl[0], lvl[1]});
            return ev::Meter{id, u8};
        }
        case 4:
            put(out, {0x14, 0x01, lvl[0], lvl[1]});
            return ev::AfGain{u8};
        case 5:
            put(out, {0x14, 0x0A, lvl[0], lvl[1]});
            return ev::RfPower{u8};
        case 6: {
            const bool on = pick(2);
            put(out, {0x1C, 0x00, static_cast<std::uint8_t>(on)});
            return ev::Transmitting{on};
        }
        case 7:
            put(out, {0x16, 0x12, static_cast<std::uint8_t>(1 + pick(3))});
            // The byte before the trailing FD is the value just written, read back so the expected
            // event matches the random pick.
            return ev::Agc{out[out.size() - 2]};
        case 8:
            put(out, {0x1A, 0x05, 0x00, 0x60, lvl[0], lvl[1]});
            return ev::UsbAfLevel{u8};
        case 9: {
            const bool on = pick(2);
            put(out, {0x11, static_cast<std::uint8_t>(on ? 0x20 : 0x00)});
            return ev::Attenuator{on};
        }
        case 10:
            put(out, {0x0F, static_cast<std::uint8_t>(pick(2))});
            // Reads back the byte just written, as in the AGC case; only 0x01 counts as split on.
            return ev::Split{out[out.size() - 2] == 0x01};
        default:
            put(out, {0xFB}); // OK: accepted, no event
            return std::nullopt;
        }
    }

    void scope_division(Bytes& out) {
        const int d = pick(12); // 0 -> division 01, 1..9 -> 02..10, 10 -> 11, 11 -> out of range
        std::uint8_t division = d == 0    ? 0x01
                                : d <= 8  ? static_cast<std::uint8_t>(d + 1)
                                : d == 9  ? 0x10
                                : d == 10 ? 0x11
                                          : 0x42;
        out.insert(out.end(), {0xFE, 0xFE, 0xE0, 0x94, 0x27, 0x00, 0x00, division, 0x11});
        // Division 01 carries 13 data bytes and division 11 carries 25; the others, the
        // out-of-range 0x42 included, carry 50, all values from 0 to 160.
        const int points = division == 0x01 ? 13 : division == 0x11 ? 25 : 50;
        for (int i = 0; i < points; ++i) out.push_back(static_cast<std::uint8_t>(pick(161)));
        out.push_back(0xFD);
    }

    // Adds one frame that command_frames builds for a SetFrequency command, and no expected event.
    void echo(Bytes& out) {
        const auto frame =
            civ::command_frames(cmd::SetFrequency{static_cast<std::uint64_t>(pick(100000000))}, 1);
        append(out, frame.front());
    }

    // Bytes biased toward the ones that matter to framing.
    std::uint8_t noisy_byte(bool allow_fd) {
        // Half of the picks give one of the four bytes that matter to framing. With allow_fd
        // false, FD turns into FE or 0x00, so the output never holds an end of message.
        switch (pick(8)) {
        case 0:
            return 0xFE;
        case 1:
            return allow_fd ? 0xFD : 0xFE;
        case 2:
            return 0xE0;
        case 3:
            return 0x94;
        default: {
            std::uint8_t b = static_cast<std::uint8_t>(pick(256));
            if (!allow_fd && b == 0xFD) b = 0x00;
            return b;
        }
        }
    }
    void noise(Bytes& out, int n) {
        for (int i = 0; i < n; ++i) out.push_back(noisy_byte(true));
    }
    void endless_run(Bytes& out) {
        // 1100 to 6099 bytes with no FD; in the FE-heavy variant about half of them are FE. This
        // checks that pending bytes stay within kMaxPendingBytes.
        const int n = 1100 + pick(5000);
        const bool fe_heavy = pick(2);
        for (int i = 0; i < n; ++i) out.push_back(fe_heavy && pick(2) ? 0xFE : noisy_byte(false));
    }

    std::mt19937 rng_;
};

TEST(ReplyFuzz, SeededStreamOfAMillionFrames) {
    const std::size_t wanted = frames_wanted();
    // With a fixed seed, any failure comes back on the next run.
    StreamMaker maker(20240611);
    ReplyIntake intake;
    std::vector<RadioEvent> expected;
    std::size_t matched = 0;
    std::size_t events = 0, lines = 0, bytes_total = 0, max_pending = 0;

    // The expected events must come out as a subsequence of the events seen: a
    // truncated frame completed by noise may add some, but none may be lost.
    auto emit = [&](RadioEvent&& e) {
        ++events;
        // Spectrum lines are only checked for size. scope_division returns no expected event, so
        // lines never take part in matching.
        if (const auto* line = std::get_if<ev::SpectrumLine>(&e)) {
            ++lines;
            ASSERT_FALSE(line->points.empty());
            ASSERT_LE(line->points.size(), kMaxSweepPoints);
            return;
        }
        if (const auto* f = std::get_if<ev::Frequency>(&e)) {
            ASSERT_GE(f->hz, 30000u);
            ASSERT_LE(f->hz, 74800000u);
        }
        if (const auto* v = std::get_if<ev::ActiveVfo>(&e)) {
            ASSERT_LE(v->vfo, 1);
        }
        // Greedy subsequence match: an event equal to the next expected one moves the match
        // forward, and any other event is skipped. A failed ASSERT here returns only from the
        // lambda.
        if (matched < expected.size() && e == expected[matched]) ++matched;
    };

    Bytes stream;
    std::size_t made = 0;
    while (made < wanted) {
        stream.clear();
        // Items are batched until the stream reaches 64 KiB, so the last item can push a batch
        // past that size. made counts items of every kind, not only replies.
        while (stream.size() < 64 * 1024 && made < wanted) {
            if (auto e = maker.item(stream)) expected.push_back(std::move(*e));
            ++made;
        }
        // Fed in reads of 1 byte to a whole read chunk, as the port delivers them.
        std::size_t at = 0;
        while (at < stream.size()) {
            // Each read is from 1 to kLineReadChunk bytes, clipped to what remains, so frames
            // often span reads and batches.
            const std::size_t n = std::min<std::size_t>(1 + maker.pick(static_cast<int>(civ::kLineReadChunk)),
                                                        stream.size() - at);
            intake.take(std::span(stream).subspan(at, n), emit);
            at += n;
            max_pending = std::max(max_pending, intake.pending().size());
            ASSERT_LE(intake.pending().size(), kMaxPendingBytes);
            ASSERT_LE(intake.sweep().points().size(), kMaxSweepPoints);
        }
        bytes_total += stream.size();
        // Keep the matched prefix only, so memory stays flat.
        expected.erase(expected.begin(), expected.begin() + static_cast<std::ptrdiff_t>(matched));
        matched = 0;
    }
    // Whatever is still pending may be an incomplete frame: close it with one FD.
    const Bytes end{0xFD};
    intake.take(end, emit);
    // Matching stops at the first expected event that never appears, so one lost reply leaves
    // every later one unmatched as well; at most one may be left over.
    EXPECT_TRUE(expected.size() - matched <= 1) << expected.size() - matched << " intact replies lost";
    // The count includes spectrum lines and extra events as well as matched replies.
    EXPECT_GT(events, wanted / 3);
    EXPECT_GT(lines, 0u);
    // RecordProperty attaches these totals to the test's result output.
    RecordProperty("bytes", std::to_string(bytes_total));
    RecordProperty("max_pending", std::to_string(max_pending));
}

} // namespace
} // namespace kestrane
