// The IC-7300's one-byte settings this program sets and polls: each one's
// command and sub-command and the command and reply types that carry its value
// (a switch's value is off/on, the others go through unchanged). The set
// frames, the queries and the reply decoding all walk this one table.
#pragma once

#include "level_commands.h"
#include "radio/civ_opcodes.h"
#include "radio_command.h"
#include "radio_event.h"

#include <array>
#include <cstddef>
#include <cstdint>

namespace kestrane::civ {

struct SettingCommand {
    std::uint8_t command = 0;
    std::uint8_t sub = 0;
    std::size_t command_index = 0; // of its command in RadioCommand
    RadioEvent (*event)(std::uint8_t value) = nullptr;

    constexpr std::array<std::uint8_t, 2> bytes() const { return {command, sub}; }
};

// The byte a setting's command carries.
template <class Set> constexpr std::uint8_t setting_value(const Set& set) {
    if constexpr (requires { set.on; })
        return set.on ? radio::op::kOn : radio::op::kOff;
    else
        return set.value;
}

template <class Set, class Reply> constexpr SettingCommand setting(std::uint8_t command, std::uint8_t sub) {
    SettingCommand s;
    s.command = command;
    s.sub = sub;
    s.command_index = variant_index<RadioCommand, Set>();
    s.event = [](std::uint8_t v) -> RadioEvent {
        if constexpr (requires { Reply{}.on; })
            return Reply{v == radio::op::kOn};
        else
            return Reply{v};
    };
    return s;
}

namespace op = radio::op;

inline constexpr std::array<SettingCommand, 6> kSettingCommands{{
    setting<cmd::SetPreamp, ev::Preamp>(op::kFunction, op::function::kPreamp),
    setting<cmd::SetAgc, ev::Agc>(op::kFunction, op::function::kAgc),
    setting<cmd::SetNoiseBlanker, ev::NoiseBlanker>(op::kFunction, op::function::kNoiseBlanker),
    setting<cmd::SetNoiseReduction, ev::NoiseReduction>(op::kFunction, op::function::kNoiseReduction),
    setting<cmd::SetPtt, ev::Transmitting>(op::kTransmit, op::transmit::kPtt),
    setting<cmd::SetTuner, ev::Tuner>(op::kTransmit, op::transmit::kTuner),
}};

// Where a command type stands in the table; the table's size if it is no setting.
template <class Set> constexpr std::size_t setting_slot() {
    return slot_in(kSettingCommands, &SettingCommand::command_index, variant_index<RadioCommand, Set>());
}

template <class Set> constexpr const SettingCommand& setting_of() {
    constexpr std::size_t slot = setting_slot<Set>();
    static_assert(slot < kSettingCommands.size(), "not a setting command");
    return kSettingCommands[slot];
}

} // namespace kestrane::civ
