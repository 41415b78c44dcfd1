/*
 * Keeps the two EiBi lists in AppState in step with the search text and the active frequency.
 * eibi_list_inputs remembers the inputs each query last ran with, so a frame where nothing changed
 * runs no query. requery_eibi_lists forgets those inputs and bumps eibi_revision before
 * refreshing.
 */
#include "eibi_lists.h"

#include "database/eibi.h"
#include "database/eibi_lines.h"

namespace kestrane {

void refresh_eibi_lists(AppState& app) {
    EibiListInputs& last = app.eibi_list_inputs;
    // The search keys on the frequency only while its text is blank: with text typed, retuning
    // does not re-run it, though search_eibi still gets the current frequency whenever it runs.
    const std::optional<std::uint64_t> around =
        trim_white_space(app.eibi_search).empty() ? std::optional(app.radio.active().hz) : std::nullopt;
    if (last.search_text != app.eibi_search || last.search_frequency != around) {
        app.eibi_results = search_eibi(app.eibi_search, app.radio.active().hz);
        last.search_text = app.eibi_search;
        last.search_frequency = around;
    }
    if (last.near_frequency != app.radio.active().hz) {
        app.eibi_near = stations_near(app.radio.active().hz);
        last.near_frequency = app.radio.active().hz;
    }
}

void requery_eibi_lists(AppState& app) {
    app.eibi_list_inputs = {};
    ++app.eibi_revision;
    refresh_eibi_lists(app);
}

std::vector<const Memory*> memories_near(const std::vector<Memory>& memories, std::uint64_t frequency) {
    std::vector<const Memory*> near;
    for (const Memory& memory : memories) {
        // Absolute difference, ordered so the unsigned subtraction never wraps: 14,074,000 against
        // 14,075,500 gives 1,500.
        const std::uint64_t distance =
            memory.frequency > frequency ? memory.frequency - frequency : frequency - memory.frequency;
        // The span is inclusive, and the pointers point into `memories`, so they are only valid
        // while that vector is unchanged.
        if (distance <= kNearSpan) near.push_back(&memory);
    }
    return near;
}

} // namespace kestrane
