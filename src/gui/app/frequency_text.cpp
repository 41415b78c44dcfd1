/*
 * Formats a Hz count as MHz text through snprintf, zero-padded to a width.
 */
#include "frequency_text.h"

#include <cstdio>

namespace kestrane {

std::string padded_mhz(std::uint64_t hz, int width) {
    char text[48];
    std::snprintf(text, sizeof text, "%0*.3f", width, static_cast<double>(hz) / 1e6);
    return text;
}

} // namespace kestrane
