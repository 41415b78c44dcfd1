/*
 * Keeps the names shown over the scope's spectrum, which are memories and on-air EiBi stations
 * inside the shown range, together with their placement for a width. refresh_scope_names rebuilds
 * the entries only when its inputs change: the range, the UTC minute, the revisions of both lists,
 * or which kinds are shown. It lays the names out again after a rebuild or a width change, and
 * returns true when either happened. tune_to_name and name_details act on one entry.
 */
#include "scope_names.h"

#include "actions.h"
#include "database/eibi.h"
#include "memory_recall.h"
#include "scope/frequency_scale.h"
#include "scope_controls.h"
#include "utc_clock.h"

#include <algorithm>
#include <cmath>

namespace kestrane {

namespace {

// Whole hertz of the range, its edges included.
std::pair<std::uint64_t, std::uint64_t> range_hz(const ScopeRange& range) {
    // The low edge is rounded up and the high edge down, so only hertz inside the range count, and
    // negatives become 0. A range narrower than one whole hertz can give high below low
    // (1000.2..1000.8 gives 1001 and 1000), which matches nothing.
    const double low = std::max(std::ceil(range.low_hz()), 0.0);
    const double high = std::max(std::floor(range.high_hz()), 0.0);
    return {static_cast<std::uint64_t>(low), static_cast<std::uint64_t>(high)};
}

std::vector<ScopeName> gather(const AppState& app, const ScopeNamesInputs& in,
                              std::chrono::system_clock::time_point now) {
    std::vector<ScopeName> entries;
    const auto [low, high] = range_hz(in.range);
    if (in.memories) {
        for (const Memory& m : app.memories)
            if (m.frequency >= low && m.frequency <= high)
                entries.push_back({true,
                                   m.frequency,
                                   m.name,
                                   {},
                                   {},
                                   {},
                                   m.category,
                                   m.mode,
                                   m.is_data,
                                   m.filter,
                                   m.preamp});
        // Stable, so memories on the same frequency keep their list order. Stations are appended
        // afterwards, so memories always come first.
        std::stable_sort(entries.begin(), entries.end(),
                         [](const ScopeName& a, const ScopeName& b) { return a.frequency < b.frequency; });
    }
    if (in.stations && high >= low) {
        const UtcTime utc = utc_time(now);
        for (EibiStation& s : stations_between(low, high)) {
            // Uses the UTC hour and minute of `now`, the same time whose minute is in the inputs.
            if (!is_on_air(s.time, utc.hour, utc.minute)) continue;
            // The schedule lists one broadcast once per day set or target: one name is enough.
            const bool again = std::any_of(entries.begin(), entries.end(), [&](const ScopeName& e) {
                return !e.memory && e.frequency == s.frequency && e.name == s.station;
            });
            if (again) continue;
            ScopeName station;
            station.frequency = s.frequency;
            // The station's text fields are moved into the entry instead of being copied.
            station.name = std::move(s.station);
            station.time = std::move(s.time);
            station.language = std::move(s.language);
            station.target = std::move(s.target);
            entries.push_back(std::move(station));
        }
    }
    return entries;
}

} // namespace

bool refresh_scope_names(AppState& app, std::chrono::system_clock::time_point now, float width,
                         const TextWidth& text_width) {
    ScopeNames& names = app.scope_names;
    // Because the UTC minute is an input, on-air status is checked again at each new minute even
    // when nothing else changes.
    const ScopeNamesInputs inputs{shown_range(app),      utc_minute(now),         app.eibi_revision,
                                  app.memories_revision, app.scope.station_names, app.scope.memory_names};
    bool changed = false;
    // On the first call `inputs` is empty, so the names are always gathered once.
    if (names.inputs != inputs) {
        names.entries = gather(app, inputs, now);
        names.inputs = inputs;
        // Cleared so the new entries are laid out below even when the width is unchanged.
        names.laid_out_for.reset();
        changed = true;
    }
    const NameLayoutSpace space{width, kScopeNameRows, kScopeNameGap};
    // The width is compared exactly, so any change in width triggers a new layout.
    if (!names.laid_out_for || names.laid_out_for->width != width) {
        std::vector<NameEntry> layout_entries;
        layout_entries.reserve(names.entries.size());
        for (const ScopeName& e : names.entries) layout_entries.push_back({e.frequency, e.name});
        // Laid out over the same range the entries were gathered for.
        names.placed = layout_names(inputs.range, layout_entries, space, text_width);
        names.laid_out_for = space;
        changed = true;
    }
    return changed;
}

void tune_to_name(AppState& app, const ScopeName& name) {
    // A memory is recalled with its checks, and a refused recall is ignored here; a station is
    // tuned in AM.
    if (name.memory)
        recall_memory(app, name.frequency, name.mode, name.is_data, name.filter, name.preamp);
    else
        go_to(app, name.frequency, Mode::Am);
}

std::vector<std::string> name_details(const ScopeName& name) {
    std::vector<std::string> lines{name.name};
    if (name.memory) {
        lines.push_back(khz_label(name.frequency) + " kHz   " + std::string(mode_text(name.mode)) +
                        (name.is_data ? "-D" : ""));
        lines.push_back("Catégorie : " + name.category);
    } else {
        lines.push_back(khz_label(name.frequency) + " kHz   " + name.time + " UTC");
        // A station without a language or target shows "-" in its place.
        lines.push_back("Langue : " + (name.language.empty() ? std::string("-") : name.language) +
                        "   Cible : " + (name.target.empty() ? std::string("-") : name.target));
    }
    return lines;
}

} // namespace kestrane
