// An AppState whose fields sent at connection each hold a value of their own, so
// a swapped or dropped command shows. The current (active VFO) fields are left
// for the test to set.
#pragma once

#include "gui/app/app_state.h"

namespace kestrane::test_support {

inline AppState distinct_state() {
    AppState app;
    app.frequency_a = 7100000;
    app.mode_a = Mode::Lsb;
    app.filter_a = 2;
    app.is_data_mode_a = false;
    app.frequency_b = 21200000;
    app.mode_b = Mode::Cw;
    app.filter_b = 3;
    app.is_data_mode_b = true;
    app.active_vfo = 1;
    app.split_active = true;
    app.af_gain = 45;
    app.rf_gain = 200;
    app.squelch = 7;
    app.mic_gain = 99;
    app.rf_power = 128;
    app.comp_level = 10;
    app.monitor_level = 255;
    app.preamp = 2;
    app.attenuator = true;
    app.agc = 3;
    app.tuner = true;
    app.noise_blanker = true;
    app.noise_reduction = false;
    app.noise_blanker_level = 64;
    app.noise_reduction_level = 190;
    app.scope.enabled = true;
    app.usb_rx_level = 33;
    app.usb_tx_level = 250;
    app.transmitting = false;
    return app;
}

} // namespace kestrane::test_support
