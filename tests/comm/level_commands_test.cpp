#include "comm/civ_codec.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <utility>
#include <vector>

namespace kestrane {
namespace {

// A second entry with the same address would never see its replies; a second
// entry with the same command or reply type would send or store the wrong level.
TEST(LevelCommands, EachLevelHasItsOwnAddressCommandAndReply) {
    std::set<std::vector<std::uint8_t>> addresses;
    std::set<std::size_t> commands, replies;
    for (const civ::LevelCommand& level : civ::kLevelCommands) {
        const auto address = level.bytes();
        addresses.emplace(address.begin(), address.end());
        commands.insert(level.command(0).index());
        replies.insert(level.event(0).index());

        // Set frame = query frame with the value before its end.
        const auto set = civ::command_frames(level.command(137), 1);
        ASSERT_EQ(set.size(), 1u);
        civ::Bytes expected(level.bytes().begin(), level.bytes().end());
        expected.insert(expected.begin(), {0xFE, 0xFE, 0x94, 0xE0});
        expected.insert(expected.end(), {0x01, 0x37, 0xFD});
        EXPECT_EQ(set[0], expected);
        const civ::Query query = civ::make_query(address);
        EXPECT_TRUE(std::equal(query.frame().begin(), query.frame().end() - 1, expected.begin()));

        // The radio's reply carries the same bytes with the addresses swapped.
        civ::Bytes reply = expected;
        std::swap(reply[2], reply[3]);
        const civ::Decoded decoded = civ::decode_frame(reply, false);
        const auto* event = std::get_if<RadioEvent>(&decoded);
        ASSERT_NE(event, nullptr);
        EXPECT_EQ(*event, level.event(137));
    }
    EXPECT_EQ(addresses.size(), civ::kLevelCommands.size());
    EXPECT_EQ(commands.size(), civ::kLevelCommands.size());
    EXPECT_EQ(replies.size(), civ::kLevelCommands.size());
}

} // namespace
} // namespace kestrane
