// What the guard reads from the bytes a serial port writes: the state the last
// PTT frame among them sets, and nothing from frames that only look alike.
#include "system/transmitter_guard.h"

#include "comm/civ_codec.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <iterator>
#include <optional>
#include <vector>

namespace kestrane {
namespace {

TEST(TransmitterGuard, TheLastPttFrameWrittenTellsWhetherTheRadioIsKeyed) {
    struct Case {
        const char* what;
        std::vector<std::uint8_t> bytes;
        std::optional<bool> keyed;
    };
    const Case cases[] = {
        {"PTT on", {0xFE, 0xFE, 0x94, 0xE0, 0x1C, 0x00, 0x01, 0xFD}, true},
        {"PTT off", {0xFE, 0xFE, 0x94, 0xE0, 0x1C, 0x00, 0x00, 0xFD}, false},
        {"on, then off in one write",
         {0xFE, 0xFE, 0x94, 0xE0, 0x1C, 0x00, 0x01, 0xFD, 0xFE, 0xFE, 0x94, 0xE0, 0x1C, 0x00, 0x00, 0xFD},
         false},
        {"a frequency poll before PTT on",
         {0xFE, 0xFE, 0x94, 0xE0, 0x03, 0xFD, 0xFE, 0xFE, 0x94, 0xE0, 0x1C, 0x00, 0x01, 0xFD},
         true},
        {"the PTT poll", {0xFE, 0xFE, 0x94, 0xE0, 0x1C, 0x00, 0xFD}, std::nullopt},
        {"the tuner switch", {0xFE, 0xFE, 0x94, 0xE0, 0x1C, 0x01, 0x01, 0xFD}, std::nullopt},
        {"another radio's address", {0xFE, 0xFE, 0x98, 0xE0, 0x1C, 0x00, 0x01, 0xFD}, std::nullopt},
        {"the radio's own answer", {0xFE, 0xFE, 0xE0, 0x94, 0x1C, 0x00, 0x01, 0xFD}, std::nullopt},
        {"a state byte out of range", {0xFE, 0xFE, 0x94, 0xE0, 0x1C, 0x00, 0x02, 0xFD}, std::nullopt},
        {"cut short", {0xFE, 0xFE, 0x94, 0xE0, 0x1C, 0x00, 0x01}, std::nullopt},
        {"nothing", {}, std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(last_ptt_state(c.bytes), c.keyed) << c.what;
}

// The frames the link writes are the ones the guard knows, and it writes the link's own PTT off.
TEST(TransmitterGuard, KnowsTheLinksPttFramesAndWritesItsPttOff) {
    const civ::Bytes off = civ::command_frames(cmd::SetPtt{false}, 1).front();
    EXPECT_EQ(off, civ::Bytes(std::begin(kPttOffFrame), std::end(kPttOffFrame)));
    EXPECT_EQ(last_ptt_state(off), false);
    EXPECT_EQ(last_ptt_state(civ::command_frames(cmd::SetPtt{true}, 1).front()), true);
}

} // namespace
} // namespace kestrane
