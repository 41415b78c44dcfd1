/*
 * Filters the memories by a typed text and groups the matching ones by category for the two lists.
 * memory_matches folds capitals on both sides, tries the name and the category, then the frequency
 * as six-decimal MHz and as whole kHz. group_memories runs it on each memory, stable-sorts the
 * indices of the matches by category, and cuts runs of equal category into groups. Each group's
 * category views the text held in the passed vector, so that vector must outlive the groups and
 * stay unchanged while they are used.
 */
#include "memory_list.h"

#include "memory_form.h"

#include <algorithm>

namespace kestrane {

namespace {

// Capitals as small letters: ASCII, and Latin-1's (À to Þ but ×), two bytes in UTF-8.
std::string folded(std::string_view text) {
    std::string out(text);
    for (std::size_t i = 0; i < out.size(); ++i) {
        // Viewed as unsigned so that the byte tests below work whether plain char is signed or
        // not.
        auto& c = reinterpret_cast<unsigned char&>(out[i]);
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<unsigned char>(c + 32);
        } else if (c == 0xC3 && i + 1 < out.size()) {
            auto& next = reinterpret_cast<unsigned char&>(out[i + 1]);
            if (next >= 0x80 && next <= 0x9E && next != 0x97) next = static_cast<unsigned char>(next + 32);
            // Skips the continuation byte so it is never also tested as ASCII.
            ++i;
        }
    }
    return out;
}

} // namespace

bool filter_is_blank(std::string_view filter) {
    // Only spaces and tabs count as blank; an empty filter is blank too.
    return filter.find_first_not_of(" \t") == std::string_view::npos;
}

bool memory_matches(const Memory& memory, std::string_view filter) {
    if (filter_is_blank(filter)) return true;
    const std::string wanted = folded(filter);
    if (folded(memory.name).find(wanted) != std::string::npos) return true;
    if (folded(memory.category).find(wanted) != std::string::npos) return true;
    std::string number = wanted;
    std::replace(number.begin(), number.end(), ',', '.');
    // 14 074 000 Hz gives "14.074000" and "14074". The kHz text truncates, so 14 074 999 Hz also
    // gives "14074". A partial text such as "074" matches as well.
    return six_decimal_mhz(memory.frequency).find(number) != std::string::npos ||
           std::to_string(memory.frequency / 1000).find(number) != std::string::npos;
}

std::vector<MemoryGroup> group_memories(const std::vector<Memory>& memories, std::string_view filter) {
    std::vector<std::size_t> order;
    for (std::size_t i = 0; i < memories.size(); ++i)
        if (memory_matches(memories[i], filter)) order.push_back(i);
    // std::string compares as unsigned bytes; stable, so list order holds inside a category.
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        return memories[a].category < memories[b].category;
    });
    std::vector<MemoryGroup> groups;
    for (std::size_t i : order) {
        // After the sort, equal categories sit together, so each category opens exactly one group;
        // no matches gives no groups.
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
    // to_string prints the numbers as digits. For example, USB with data, filter 2 and preamp 1
    // gives "[USB-D / FIL2 / AMP1]".
    detail += " / FIL" + std::to_string(memory.filter) + " / AMP" + std::to_string(memory.preamp) + "]";
    return detail;
}

} // namespace kestrane
