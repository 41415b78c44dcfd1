// The two EiBi lists of the window: the EIBI tab's results and the stations near
// the frequency, re-queried whenever the frequency or the search changes.
#pragma once

#include "app_state.h"

#include <cstdint>
#include <vector>

namespace kestrane {

// EIBI-tab results := search_eibi(search text, frequency); stations near :=
// stations_near(frequency). Each query runs only when its input changed since it
// last ran: the search when its text did (or the frequency, for an empty text),
// the near list when the frequency did.
void refresh_eibi_lists(AppState& app);

// Both queries again whatever their inputs: the table changed (a download, an
// import) or the operator asked ("🔍", Enter).
void requery_eibi_lists(AppState& app);

// The memories within 2 kHz of `frequency`, in list order.
std::vector<const Memory*> memories_near(const std::vector<Memory>& memories, std::uint64_t frequency);

} // namespace kestrane
