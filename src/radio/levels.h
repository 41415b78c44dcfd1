// The IC-7300's levels: each a value 0-255 in steps of one, sent as four BCD
// digits after its CI-V address (14 <item>, or the menu item 1A 05 00 <item>).
// One table, read by the codec's level commands (and through them the panel's
// sliders), the CAT port's fractions and the simulator.
#pragma once

#include "civ_opcodes.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace kestrane::radio {

// The top of every level; the bottom is 0.
inline constexpr std::uint8_t kLevelTop = 255;

enum class Level : std::size_t {
    Af,
    Rf,
    Sql,
    NbLevel,
    NrLevel,
    Mic,
    Power,
    Comp,
    Monitor,
    UsbAf,
    UsbMod,
    PbtInner,
    PbtOuter,
    CwPitch,
    KeySpeed,
    Notch,
    BreakInDelay,
    VoxGain,
    AntiVox,
    Count
};
inline constexpr std::size_t kLevelCount = static_cast<std::size_t>(Level::Count);

struct LevelAddress {
    Level level;
    std::array<std::uint8_t, 4> address;
    std::size_t size;

    constexpr std::span<const std::uint8_t> bytes() const { return {address.data(), size}; }
};

constexpr LevelAddress level_item(Level level, std::uint8_t item) {
    return {level, {op::kLevel, item}, 2};
}
constexpr LevelAddress menu_level(Level level, std::uint8_t item) {
    return {level, {op::kExtended, op::extended::kMenu, 0x00, item}, 4};
}

inline constexpr std::array<LevelAddress, kLevelCount> kLevels{{
    level_item(Level::Af, 0x01),           level_item(Level::Rf, 0x02),
    level_item(Level::Sql, 0x03),          level_item(Level::NbLevel, 0x12),
    level_item(Level::NrLevel, 0x06),      level_item(Level::Mic, 0x0B),
    level_item(Level::Power, 0x0A),        level_item(Level::Comp, 0x0E),
    level_item(Level::Monitor, 0x15),      menu_level(Level::UsbAf, 0x60),
    menu_level(Level::UsbMod, 0x65),       level_item(Level::PbtInner, 0x07),
    level_item(Level::PbtOuter, 0x08),     level_item(Level::CwPitch, 0x09),
    level_item(Level::KeySpeed, 0x0C),     level_item(Level::Notch, 0x0D),
    level_item(Level::BreakInDelay, 0x0F), level_item(Level::VoxGain, 0x16),
    level_item(Level::AntiVox, 0x17),
}};

static_assert(
    [] {
        for (std::size_t i = 0; i < kLevels.size(); ++i)
            if (static_cast<std::size_t>(kLevels[i].level) != i) return false;
        return true;
    }(),
    "kLevels is indexed by its level");

constexpr std::span<const std::uint8_t> address_of(Level level) {
    return kLevels[static_cast<std::size_t>(level)].bytes();
}

} // namespace kestrane::radio
