// The names the scope window puts on its spectrum: the EiBi stations on the air
// and the operator's memories within the range it shows, laid out so that none
// is drawn over another. The schedule is read again only when the range, the
// UTC minute or the tables change, never per frame.
#pragma once

#include "app_state.h"

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

namespace kestrane {

inline constexpr int kScopeNameRows = 2;
inline constexpr float kScopeNameGap = 6.0f;

// The entries again when their inputs changed (the range shown, the UTC minute,
// either table, either checkbox), and their layout when the entries or `width`
// did. True when what is drawn changed.
bool refresh_scope_names(AppState& app, std::chrono::system_clock::time_point now, float width,
                         const TextWidth& text_width);

// A click on a name: a station is tuned in AM, as its row in "STATIONS PROBABLES"
// does; a memory is recalled.
void tune_to_name(AppState& app, const ScopeName& name);

// The tooltip's lines for one entry: the name, then its frequency and time,
// language and target (a station) or its category and mode (a memory).
std::vector<std::string> name_details(const ScopeName& name);

} // namespace kestrane
