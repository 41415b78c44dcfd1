#include "poll_schedule.h"

#include <algorithm>

namespace kestrane {

namespace {

bool take_slot(PollClock::time_point& last, PollClock::time_point now, PollClock::duration period) {
    if (now - last < period) return false;
    last = now - last >= 2 * period ? now : last + period;
    return true;
}

} // namespace

DueQueries PollSchedule::due(PollClock::time_point now, bool transmitting) {
    DueQueries due;
    if (take_slot(meter_, now, kMeterPeriod)) {
        if (transmitting) {
            due.queries[due.count++] = kTransmitMeters[meter_index_];
            meter_index_ = (meter_index_ + 1) % kTransmitMeters.size();
        } else {
            due.queries[due.count++] = &civ::query::kSMeter;
        }
    }
    if (take_slot(transmit_state_, now, kTransmitStatePeriod))
        due.queries[due.count++] = &civ::query::kTransmitState;
    if (!transmitting && take_slot(rotation_, now, kRotationPeriod)) {
        due.queries[due.count++] = kRotation[rotation_index_];
        rotation_index_ = (rotation_index_ + 1) % kRotation.size();
    }
    return due;
}

PollClock::time_point PollSchedule::next_due(bool transmitting) const {
    const PollClock::time_point timers =
        std::min(meter_ + kMeterPeriod, transmit_state_ + kTransmitStatePeriod);
    return transmitting ? timers : std::min(timers, rotation_ + kRotationPeriod);
}

} // namespace kestrane
