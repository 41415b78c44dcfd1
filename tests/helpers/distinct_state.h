// Records with the radio's values of a test's choosing: the VFOs, split, the
// eleven levels and the receive switches written as one table each, so that a
// test shows which values it picked and why, not a page of assignments.
#pragma once

#include "gui/app/actions.h"
#include "gui/app/app_state.h"
#include "gui/app/level_controls.h"

#include <array>
#include <cstddef>
#include <cstdint>

namespace kestrane::test_support {

// The values a record starts with; each default below is its.
inline const AppState kNewRecord{};

using Levels = std::array<std::uint8_t, kLevelControls.size()>;

inline Levels levels_of(const AppState& app) {
    Levels levels{};
    for (std::size_t i = 0; i < levels.size(); ++i) levels[i] = app.*kLevelControls[i].level;
    return levels;
}

struct VfoValues {
    std::uint64_t frequency = kNewRecord.frequency;
    Mode mode = kNewRecord.mode;
    std::uint8_t filter = kNewRecord.filter;
    bool data = kNewRecord.is_data_mode;
};

struct RadioValues {
    VfoValues a;
    VfoValues b;
    std::uint8_t active_vfo = kNewRecord.active_vfo;
    bool split = kNewRecord.split_active;
    // In the order of the panel's sliders: AF, RF, squelch, NB, NR, mic,
    // compressor, monitor, RF power, USB AF, USB MOD.
    Levels levels = levels_of(kNewRecord);
    std::uint8_t preamp = kNewRecord.preamp;
    std::uint8_t agc = kNewRecord.agc;
    bool attenuator = kNewRecord.attenuator;
    bool tuner = kNewRecord.tuner;
    bool noise_blanker = kNewRecord.noise_blanker;
    bool noise_reduction = kNewRecord.noise_reduction;
};

// `app` holding `values`, with the selected VFO loaded into the current fields.
inline AppState radio_record(const RadioValues& values, AppState app = {}) {
    const auto set_vfo = [](const VfoValues& v, std::uint64_t& frequency, Mode& mode, std::uint8_t& filter,
                            bool& data) {
        frequency = v.frequency;
        mode = v.mode;
        filter = v.filter;
        data = v.data;
    };
    set_vfo(values.a, app.frequency_a, app.mode_a, app.filter_a, app.is_data_mode_a);
    set_vfo(values.b, app.frequency_b, app.mode_b, app.filter_b, app.is_data_mode_b);
    app.active_vfo = values.active_vfo;
    app.split_active = values.split;
    for (std::size_t i = 0; i < kLevelControls.size(); ++i) app.*kLevelControls[i].level = values.levels[i];
    app.preamp = values.preamp;
    app.agc = values.agc;
    app.attenuator = values.attenuator;
    app.tuner = values.tuner;
    app.noise_blanker = values.noise_blanker;
    app.noise_reduction = values.noise_reduction;
    load_active_vfo(app);
    return app;
}

// Every field sent at connection holds a value of its own, so a swapped or
// dropped command shows.
inline AppState distinct_state() {
    AppState app = radio_record({.a = {7100000, Mode::Lsb, 2, false},
                                 .b = {21200000, Mode::Cw, 3, true},
                                 .active_vfo = 1,
                                 .split = true,
                                 .levels = {45, 200, 7, 64, 190, 99, 10, 255, 128, 33, 250},
                                 .preamp = 2,
                                 .agc = 3,
                                 .attenuator = true,
                                 .tuner = true,
                                 .noise_blanker = true,
                                 .noise_reduction = false});
    app.scope.enabled = true;
    app.scope.station_names = false;
    app.scope.memory_names = false;
    return app;
}

} // namespace kestrane::test_support
