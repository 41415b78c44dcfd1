#include "vfo_reports.h"

#include "actions.h"
#include "store_value.h"

namespace kestrane {

namespace {

bool store_mode(Vfo& vfo, Mode mode, std::uint8_t filter, bool data) {
    bool changed = store(vfo.mode, mode);
    changed |= store(vfo.filter, filter);
    changed |= store(vfo.data, data);
    return changed;
}

} // namespace

bool adopt_frequency(AppState& app, std::uint64_t hz) {
    return store(app.radio.active().hz, hz);
}

bool adopt_mode(AppState& app, const ev::ModeInfo& info) {
    const auto mode = mode_from_code(info.mode);
    if (!mode) return false; // not one of the modes the window knows
    return store_mode(app.radio.active(), *mode, info.filter, info.data);
}

bool adopt_active_vfo(AppState& app, std::uint8_t vfo) {
    // The active VFO's values are read through the index: a change of it changes them all.
    return store(app.radio.active_vfo, vfo);
}

bool adopt_other_frequency(AppState& app, std::uint64_t hz) {
    return store(app.radio.other().hz, hz);
}

bool adopt_other_mode(AppState& app, const ev::OtherMode& info) {
    const auto mode = mode_from_code(info.mode);
    if (!mode) return false;
    return store_mode(app.radio.other(), *mode, info.filter, info.data);
}

} // namespace kestrane
