// A whole connection sequence (the 29 commands the window queues at connect),
// for the tests that drive the link worker without the application record.
#pragma once

#include "comm/radio_command.h"

#include <vector>

namespace kestrane::test_support {

// VFO A 7 100 000 Hz LSB filter 2 data off, VFO B 14 074 000 Hz USB filter 1
// data on, VFO A active, levels and switches of every kind, receiving.
inline std::vector<RadioCommand> sample_connection_sequence(bool scope) {
    return {
        cmd::SelectVfo{0},
        cmd::SetFrequency{7100000},
        cmd::SetMode{0x00, 2},
        cmd::SetDataMode{false},
        cmd::SelectVfo{1},
        cmd::SetFrequency{14074000},
        cmd::SetMode{0x01, 1},
        cmd::SetDataMode{true},
        cmd::SelectVfo{0},
        cmd::SetSplit{false},
        cmd::SetAfGain{60},
        cmd::SetRfGain{255},
        cmd::SetSquelch{0},
        cmd::SetMicGain{128},
        cmd::SetRfPower{255},
        cmd::SetCompLevel{128},
        cmd::SetMonitorLevel{128},
        cmd::SetPreamp{1},
        cmd::SetAttenuator{false},
        cmd::SetAgc{2},
        cmd::SetTuner{false},
        cmd::SetNoiseBlanker{false},
        cmd::SetNoiseReduction{true},
        cmd::SetNbLevel{128},
        cmd::SetNrLevel{128},
        cmd::SetScope{scope},
        cmd::SetUsbAfLevel{128},
        cmd::SetUsbModLevel{128},
        cmd::SetPtt{false},
    };
}

} // namespace kestrane::test_support
