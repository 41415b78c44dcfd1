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
    for (std::size_t i = 0; i < levels.size(); ++i) levels[i] = app.radio.*kLevelControls[i].level;
    return levels;
}

struct RadioValues {
    Vfo a;
    Vfo b;
    std::uint8_t active_vfo = kNewRecord.radio.active_vfo;
    bool split = kNewRecord.radio.split;
    // In the order of the panel's sliders: AF, RF, squelch, NB, NR, mic,
    // compressor, monitor, RF power, USB AF, USB MOD.
    Levels levels = levels_of(kNewRecord);
    std::uint8_t preamp = kNewRecord.radio.preamp;
    std::uint8_t agc = kNewRecord.radio.agc;
    bool attenuator = kNewRecord.radio.attenuator;
    bool tuner = kNewRecord.radio.tuner;
    bool noise_blanker = kNewRecord.radio.noise_blanker;
    bool noise_reduction = kNewRecord.radio.noise_reduction;
};

// `app` holding `values`.
inline AppState radio_record(const RadioValues& values, AppState app = {}) {
    app.radio.vfo[0] = values.a;
    app.radio.vfo[1] = values.b;
    app.radio.active_vfo = values.active_vfo;
    app.radio.split = values.split;
    for (std::size_t i = 0; i < kLevelControls.size(); ++i)
        app.radio.*kLevelControls[i].level = values.levels[i];
    app.radio.preamp = values.preamp;
    app.radio.agc = values.agc;
    app.radio.attenuator = values.attenuator;
    app.radio.tuner = values.tuner;
    app.radio.noise_blanker = values.noise_blanker;
    app.radio.noise_reduction = values.noise_reduction;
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
