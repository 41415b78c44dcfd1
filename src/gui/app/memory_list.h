// What the two memory lists (the manager window and the MEM. tab) share: the
// grouping by category, the proximity test and the row texts.
#pragma once

#include "database/memory.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kestrane {

// One category heading and its memories, as indices into the memory list in list order.
struct MemoryGroup {
    std::string_view category;
    std::vector<std::size_t> rows;
};

// Distinct categories in byte order; each with the memories of exactly that
// category that match `filter` (categories left without one are left out).
std::vector<MemoryGroup> group_memories(const std::vector<Memory>& memories, std::string_view filter = {});

// The filter above a list: blank keeps everything; otherwise the text is found in
// the name or the category (capitals of ASCII and Latin-1 as small letters), or in
// the frequency as MHz with six decimals (14.074000, a comma as the point) or as
// whole kHz (14074).
bool memory_matches(const Memory& memory, std::string_view filter);
// Nothing but spaces: the filter keeps everything.
bool filter_is_blank(std::string_view filter);

// Within 1 000 Hz of the tuned frequency: the row is highlighted.
constexpr bool memory_near(std::uint64_t memory_frequency, std::uint64_t frequency) {
    const std::uint64_t difference =
        memory_frequency > frequency ? memory_frequency - frequency : frequency - memory_frequency;
    return difference < 1001;
}

// The manager row's grey detail: [USB-D / FIL1 / AMP0].
std::string memory_detail(const Memory& memory);

} // namespace kestrane
