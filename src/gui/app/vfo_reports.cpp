#include "vfo_reports.h"

#include "actions.h"
#include "store_value.h"

namespace kestrane {

namespace {

struct VfoFields {
    std::uint64_t& frequency;
    Mode& mode;
    std::uint8_t& filter;
    bool& data;
};

VfoFields vfo_fields(AppState& app, bool a) {
    if (a) return {app.frequency_a, app.mode_a, app.filter_a, app.is_data_mode_a};
    return {app.frequency_b, app.mode_b, app.filter_b, app.is_data_mode_b};
}

VfoFields other_vfo(AppState& app) {
    return vfo_fields(app, app.active_vfo != 0);
}

bool store_mode(VfoFields vfo, Mode mode, std::uint8_t filter, bool data) {
    bool changed = store(vfo.mode, mode);
    changed |= store(vfo.filter, filter);
    changed |= store(vfo.data, data);
    return changed;
}

} // namespace

bool adopt_frequency(AppState& app, std::uint64_t hz) {
    bool changed = store(vfo_fields(app, app.active_vfo == 0).frequency, hz);
    changed |= store(app.frequency, hz);
    return changed;
}

bool adopt_mode(AppState& app, const ev::ModeInfo& info) {
    const auto mode = mode_from_code(info.mode);
    if (!mode) return false; // not one of the five modes the window knows
    bool changed = store_mode(vfo_fields(app, app.active_vfo == 0), *mode, info.filter, info.data);
    changed |=
        store_mode({app.frequency, app.mode, app.filter, app.is_data_mode}, *mode, info.filter, info.data);
    return changed;
}

bool adopt_active_vfo(AppState& app, std::uint8_t vfo) {
    bool changed = store(app.active_vfo, vfo);
    const auto frequency = app.frequency;
    const auto mode = app.mode;
    const auto filter = app.filter;
    const auto data = app.is_data_mode;
    load_active_vfo(app);
    return changed || frequency != app.frequency || mode != app.mode || filter != app.filter ||
           data != app.is_data_mode;
}

bool adopt_other_frequency(AppState& app, std::uint64_t hz) {
    return store(other_vfo(app).frequency, hz);
}

bool adopt_other_mode(AppState& app, const ev::OtherMode& info) {
    const auto mode = mode_from_code(info.mode);
    if (!mode) return false;
    return store_mode(other_vfo(app), *mode, info.filter, info.data);
}

} // namespace kestrane
