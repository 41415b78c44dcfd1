// The capability block `\dump_state` answers: what the panel's port offers, built
// from the tables that serve the requests, so it promises exactly what they do.
#pragma once

#include <cstdint>
#include <string>

namespace kestrane::cat {

// The protocol's mode bits of every mode `M` accepts.
std::uint64_t announced_modes();
// The level bits clients may read, and those they may set.
std::uint64_t readable_levels();
std::uint64_t settable_levels();
// The switch bits the panel reads and sets.
std::uint64_t switched_funcs();

// The whole block, "done" line included.
const std::string& dump_state_text();

} // namespace kestrane::cat
