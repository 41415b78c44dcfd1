#include "memory_list.h"

#include <algorithm>

namespace kestrane {

std::vector<MemoryGroup> group_memories(const std::vector<Memory>& memories) {
    std::vector<std::size_t> order(memories.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    // std::string compares as unsigned bytes; stable, so list order holds inside a category.
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        return memories[a].category < memories[b].category;
    });
    std::vector<MemoryGroup> groups;
    for (std::size_t i : order) {
        if (groups.empty() || groups.back().category != memories[i].category)
            groups.push_back({memories[i].category, {}});
        groups.back().rows.push_back(i);
    }
    return groups;
}

std::string memory_detail(const Memory& memory) {
    std::string detail = "[";
    detail += mode_text(memory.mode);
    if (memory.is_data) detail += "-D";
    detail += " / FIL" + std::to_string(memory.filter) + " / AMP" + std::to_string(memory.preamp) + "]";
    return detail;
}

} // namespace kestrane
