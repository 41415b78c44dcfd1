// The eleven of the IC-7300's levels this program sets: each one's radio level
// (its address comes from the radio's table) and the command and reply types that
// carry its value. The set frames, the queries, the reply decoding and the
// sliders all walk this one table.
#pragma once

#include "radio/levels.h"
#include "radio_command.h"
#include "radio_event.h"

#include <array>
#include <cstddef>
#include <cstdint>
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

// Where the row whose `index` member is `wanted` stands in `table`; the table's size if none.
template <class Table, class Row>
constexpr std::size_t slot_in(const Table& table, std::size_t Row::*index, std::size_t wanted) {
    for (std::size_t i = 0; i < table.size(); ++i)
        if (table[i].*index == wanted) return i;
    return table.size();
}

struct LevelCommand {
    radio::Level level = radio::Level::Af;
    std::size_t command_index = 0; // of its command in RadioCommand
    std::size_t event_index = 0;   // of its reply in RadioEvent
    RadioCommand (*command)(std::uint8_t level) = nullptr;
    RadioEvent (*event)(std::uint8_t level) = nullptr;

    constexpr std::span<const std::uint8_t> bytes() const { return radio::address_of(level); }
};

template <class Set, class Reply> constexpr LevelCommand level(radio::Level which) {
    LevelCommand l;
    l.level = which;
    l.command_index = variant_index<RadioCommand, Set>();
    l.event_index = variant_index<RadioEvent, Reply>();
    l.command = [](std::uint8_t v) -> RadioCommand { return Set{v}; };
    l.event = [](std::uint8_t v) -> RadioEvent { return Reply{v}; };
    return l;
}

inline constexpr std::array<LevelCommand, 11> kLevelCommands{{
    level<cmd::SetAfGain, ev::AfGain>(radio::Level::Af),
    level<cmd::SetRfGain, ev::RfGain>(radio::Level::Rf),
    level<cmd::SetSquelch, ev::Squelch>(radio::Level::Sql),
    level<cmd::SetNrLevel, ev::NrLevel>(radio::Level::NrLevel),
    level<cmd::SetRfPower, ev::RfPower>(radio::Level::Power),
    level<cmd::SetMicGain, ev::MicGain>(radio::Level::Mic),
    level<cmd::SetCompLevel, ev::CompLevel>(radio::Level::Comp),
    level<cmd::SetNbLevel, ev::NbLevel>(radio::Level::NbLevel),
    level<cmd::SetMonitorLevel, ev::MonitorLevel>(radio::Level::Monitor),
    level<cmd::SetUsbAfLevel, ev::UsbAfLevel>(radio::Level::UsbAf),
    level<cmd::SetUsbModLevel, ev::UsbModLevel>(radio::Level::UsbMod),
}};

// Where a command type stands in the table; the table's size if it is no level.
template <class Set> constexpr std::size_t level_slot() {
    return slot_in(kLevelCommands, &LevelCommand::command_index, variant_index<RadioCommand, Set>());
}

// Where a reply type stands in the table; the table's size if it is no level.
template <class Reply> constexpr std::size_t level_reply_slot() {
    return slot_in(kLevelCommands, &LevelCommand::event_index, variant_index<RadioEvent, Reply>());
}

template <class Set> constexpr const LevelCommand& level_of() {
    constexpr std::size_t slot = level_slot<Set>();
    static_assert(slot < kLevelCommands.size(), "not a level command");
    return kLevelCommands[slot];
}

} // namespace kestrane::civ
