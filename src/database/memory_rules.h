// What a memory must hold before it is stored or sent to the radio: the memory
// form, the CSV import and the recall apply the same rules.
#pragma once

#include "radio/filter_preamp.h"
#include "radio/frequency_range.h"

#include <cstdint>
#include <string_view>

namespace kestrane {

// Nothing but ASCII white space (a category or a name the lists could not show).
constexpr bool blank_text(std::string_view text) {
    return text.find_first_not_of(" \t\n\v\f\r") == std::string_view::npos;
}

// The radio takes these as they are: a frequency it tunes, FIL1-FIL3, OFF/AMP1/AMP2.
constexpr bool fits_the_radio(std::uint64_t frequency, std::uint64_t filter, std::uint64_t preamp) {
    return in_frequency_range(frequency) && in_filter_range(filter) && in_preamp_range(preamp);
}

} // namespace kestrane
