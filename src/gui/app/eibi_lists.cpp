#include "eibi_lists.h"

#include "database/eibi.h"

namespace kestrane {

void refresh_eibi_lists(AppState& app) {
    app.eibi_results = search_eibi(app.eibi_search, app.frequency);
    app.eibi_near = stations_near(app.frequency);
}

std::vector<const Memory*> memories_near(const std::vector<Memory>& memories, std::uint64_t frequency) {
    std::vector<const Memory*> near;
    for (const Memory& memory : memories) {
        const std::uint64_t distance =
            memory.frequency > frequency ? memory.frequency - frequency : frequency - memory.frequency;
        if (distance <= kNearSpan) near.push_back(&memory);
    }
    return near;
}

} // namespace kestrane
