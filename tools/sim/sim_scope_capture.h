// The real IC-7300 scope capture (tests/data/ic7300-scope/ic7300_scope_27_00_sweeps.bin), compiled
// into the program by the build so that it runs from any folder.
#pragma once

#include <cstdint>
#include <span>

namespace kestrane::sim {

std::span<const std::uint8_t> scope_capture();

} // namespace kestrane::sim
