// What the panel holds of the radio's state: the two VFOs, the switches, the
// levels and the meters, each once. The window thread owns it (in AppState); the
// CAT port answers from a copy of it.
#pragma once

#include "mode.h"

#include <array>
#include <cstdint>

namespace kestrane {

struct Vfo {
    std::uint64_t hz = 14074000;
    Mode mode = Mode::Usb;
    std::uint8_t filter = 1; // FIL1-FIL3
    bool data = false;       // the data flag of the mode (USB-D...)
    bool operator==(const Vfo&) const = default;
};

struct RadioState {
    std::array<Vfo, 2> vfo{};    // A, B
    std::uint8_t active_vfo = 0; // 0 = VFO A, anything else = VFO B
    bool split = false;
    bool transmitting = false;

    std::uint8_t af_gain = 60;
    std::uint8_t rf_gain = 255;
    std::uint8_t squelch = 0;
    std::uint8_t mic_gain = 128;
    std::uint8_t rf_power = 255;
    std::uint8_t comp_level = 128;
    std::uint8_t monitor_level = 128;
    std::uint8_t noise_blanker_level = 128;
    std::uint8_t noise_reduction_level = 128;
    std::uint8_t usb_rx_level = 128;
    std::uint8_t usb_tx_level = 128;

    std::uint8_t preamp = 0;
    std::uint8_t agc = 2; // 1 FAST, 2 MID, 3 SLOW
    bool attenuator = false;
    bool tuner = false;
    bool noise_blanker = false;
    bool noise_reduction = false;

    std::uint8_t meter_s = 0;
    std::uint8_t meter_po = 0;
    std::uint8_t meter_swr = 0;
    std::uint8_t meter_alc = 0;
    std::uint8_t meter_comp = 0;

    std::uint8_t active_index() const { return active_vfo == 0 ? 0 : 1; }
    Vfo& active() { return vfo[active_index()]; }
    const Vfo& active() const { return vfo[active_index()]; }
    Vfo& other() { return vfo[1 - active_index()]; }
    const Vfo& other() const { return vfo[1 - active_index()]; }

    bool operator==(const RadioState&) const = default;
};

} // namespace kestrane
