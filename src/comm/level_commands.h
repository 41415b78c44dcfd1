// The IC-7300's eleven 0-255 levels in CI-V: the bytes that address each
// (command, subcommand and, for the two USB levels, the 1A 05 item), and the
// command and reply types that carry its value. The set frames, the queries, the
// reply decoding and the sliders all walk this one table.
#pragma once

#include "radio_command.h"
#include "radio_event.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <type_traits>
#include <variant>

namespace kestrane::civ {

template <class Variant, class T, std::size_t I = 0> constexpr std::size_t variant_index() {
    if constexpr (I == std::variant_size_v<Variant>)
        return I;
    else if constexpr (std::is_same_v<std::variant_alternative_t<I, Variant>, T>)
        return I;
    else
        return variant_index<Variant, T, I + 1>();
}

struct LevelCommand {
    std::array<std::uint8_t, 4> address{};
    std::size_t address_size = 0;
    std::size_t command_index = 0; // of its command in RadioCommand
    std::size_t event_index = 0;   // of its reply in RadioEvent
    RadioCommand (*command)(std::uint8_t level) = nullptr;
    RadioEvent (*event)(std::uint8_t level) = nullptr;

    constexpr std::span<const std::uint8_t> bytes() const { return {address.data(), address_size}; }
};

template <class Set, class Reply> constexpr LevelCommand level(std::initializer_list<std::uint8_t> address) {
    LevelCommand l;
    for (std::uint8_t b : address) l.address[l.address_size++] = b;
    l.command_index = variant_index<RadioCommand, Set>();
    l.event_index = variant_index<RadioEvent, Reply>();
    l.command = [](std::uint8_t v) -> RadioCommand { return Set{v}; };
    l.event = [](std::uint8_t v) -> RadioEvent { return Reply{v}; };
    return l;
}

inline constexpr std::array<LevelCommand, 11> kLevelCommands{{
    level<cmd::SetAfGain, ev::AfGain>({0x14, 0x01}),
    level<cmd::SetRfGain, ev::RfGain>({0x14, 0x02}),
    level<cmd::SetSquelch, ev::Squelch>({0x14, 0x03}),
    level<cmd::SetNrLevel, ev::NrLevel>({0x14, 0x06}),
    level<cmd::SetRfPower, ev::RfPower>({0x14, 0x0A}),
    level<cmd::SetMicGain, ev::MicGain>({0x14, 0x0B}),
    level<cmd::SetCompLevel, ev::CompLevel>({0x14, 0x0E}),
    level<cmd::SetNbLevel, ev::NbLevel>({0x14, 0x12}),
    level<cmd::SetMonitorLevel, ev::MonitorLevel>({0x14, 0x15}),
    level<cmd::SetUsbAfLevel, ev::UsbAfLevel>({0x1A, 0x05, 0x00, 0x60}),
    level<cmd::SetUsbModLevel, ev::UsbModLevel>({0x1A, 0x05, 0x00, 0x65}),
}};

// Where a command type stands in the table; the table's size if it is no level.
template <class Set> constexpr std::size_t level_slot() {
    constexpr std::size_t index = variant_index<RadioCommand, Set>();
    for (std::size_t i = 0; i < kLevelCommands.size(); ++i)
        if (kLevelCommands[i].command_index == index) return i;
    return kLevelCommands.size();
}

// Where a reply type stands in the table; the table's size if it is no level.
template <class Reply> constexpr std::size_t level_reply_slot() {
    constexpr std::size_t index = variant_index<RadioEvent, Reply>();
    for (std::size_t i = 0; i < kLevelCommands.size(); ++i)
        if (kLevelCommands[i].event_index == index) return i;
    return kLevelCommands.size();
}

template <class Set> constexpr const LevelCommand& level_of() {
    constexpr std::size_t slot = level_slot<Set>();
    static_assert(slot < kLevelCommands.size(), "not a level command");
    return kLevelCommands[slot];
}

} // namespace kestrane::civ
