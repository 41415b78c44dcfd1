// Operating mode; the values are the IC-7300's CI-V mode codes, so a value goes
// to the radio unchanged.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace kestrane {

enum class Mode : std::uint8_t { Lsb = 0, Usb = 1, Am = 2, Cw = 3, Fm = 5 };

// The five, in the order every list of them shows.
inline constexpr std::array<Mode, 5> kModes{Mode::Lsb, Mode::Usb, Mode::Am, Mode::Cw, Mode::Fm};

constexpr std::string_view mode_text(Mode mode) {
    switch (mode) {
    case Mode::Lsb:
        return "LSB";
    case Mode::Usb:
        return "USB";
    case Mode::Am:
        return "AM";
    case Mode::Cw:
        return "CW";
    case Mode::Fm:
        return "FM";
    }
    return "USB";
}

// Exactly the five texts, case-sensitive; anything else is no mode.
constexpr std::optional<Mode> mode_from_text(std::string_view text) {
    for (Mode m : kModes)
        if (mode_text(m) == text) return m;
    return std::nullopt;
}

// A CI-V mode code, if it is one of the five modes in use.
constexpr std::optional<Mode> mode_from_code(std::uint8_t code) {
    for (Mode m : kModes)
        if (static_cast<std::uint8_t>(m) == code) return m;
    return std::nullopt;
}

} // namespace kestrane
