// The names gathered for the scope's spectrum and their layout, kept in the
// application record between frames.
#pragma once

#include "radio/mode.h"
#include "scope/name_layout.h"
#include "scope/scope_range.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kestrane {

struct ScopeName {
    bool memory = false; // else an EiBi station
    std::uint64_t frequency = 0;
    std::string name;
    // A station's.
    std::string time, language, target;
    // A memory's.
    std::string category;
    Mode mode = Mode::Am;
    bool is_data = false;
    std::uint8_t filter = 1;
    std::uint8_t preamp = 0;
};

struct ScopeNamesInputs {
    ScopeRange range;
    long long minute = 0;
    std::uint64_t eibi_revision = 0;
    std::uint64_t memories_revision = 0;
    bool stations = false;
    bool memories = false;
    bool operator==(const ScopeNamesInputs&) const = default;
};

struct ScopeNames {
    std::optional<ScopeNamesInputs> inputs; // what `entries` were gathered for
    std::vector<ScopeName> entries;         // memories, then stations, each by frequency
    // The layout of `entries` for a width; empty until laid out.
    std::optional<NameLayoutSpace> laid_out_for;
    std::vector<PlacedName> placed;
};

} // namespace kestrane
