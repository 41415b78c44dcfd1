// One row of the eibi table: a broadcast of the EiBi schedule.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace kestrane {

struct EibiStation {
    std::string station;
    std::string time; // UTC window, normally HHMM-HHMM
    std::string language;
    std::string target;
    std::uint64_t frequency = 0; // Hz
    bool operator==(const EibiStation&) const = default;
};

// Whether the time window "start-end" holds the UTC time hour:minute, both ends
// included; a window whose end is before its start crosses midnight. A text that
// is not two parts around one dash is never on the air; a part that is not a
// number counts as 0.
bool is_on_air(std::string_view time, int hour, int minute);

} // namespace kestrane
