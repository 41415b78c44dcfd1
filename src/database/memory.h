// One row of the memories table.
#pragma once

#include "radio/mode.h"

#include <cstdint>
#include <string>

namespace kestrane {

struct Memory {
    std::int32_t id = 0;
    std::string category;
    std::string name;
    std::uint64_t frequency = 0;
    Mode mode = Mode::Am;
    bool is_data = false;
    std::uint8_t filter = 1;
    std::uint8_t preamp = 0;
    bool operator==(const Memory&) const = default;
};

} // namespace kestrane
