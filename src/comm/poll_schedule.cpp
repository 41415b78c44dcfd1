#include "poll_schedule.h"

#include <algorithm>

namespace kestrane {

namespace {

bool take_slot(PollClock::time_point& last, PollClock::time_point now, PollClock::duration period,
               bool stalled) {
    if (now - last < period) return false;
    last = stalled || now - last >= 2 * period ? now : last + period;
    return true;
}

} // namespace

DueQueries PollSchedule::due(PollClock::time_point now, bool transmitting) {
    DueQueries due;
    // The loop was held a whole meter period or more (a burst of commands): every
    // timer due starts again from now, together. Timers left out of step would each
    // wake the worker on its own.
    const bool stalled = now - meter_ >= 2 * kMeterPeriod;
    const bool meter = take_slot(meter_, now, kMeterPeriod, stalled);
    if (meter) {
        if (transmitting) {
            due.queries[due.count++] = kTransmitMeters[meter_index_];
            meter_index_ = (meter_index_ + 1) % kTransmitMeters.size();
        } else {
            due.queries[due.count++] = &civ::query::kSMeter;
        }
    }
    if (take_slot(transmit_state_, now, kTransmitStatePeriod, stalled))
        due.queries[due.count++] = &civ::query::kTransmitState;
    // The rotation rides on a meter poll and costs no wake-up of its own: its
    // slots keep their cadence, each written up to one meter period late.
    if (!transmitting && meter && take_slot(rotation_, now, kRotationPeriod, stalled)) {
        due.queries[due.count++] = kRotation[rotation_index_];
        rotation_index_ = (rotation_index_ + 1) % kRotation.size();
    }
    return due;
}

PollClock::time_point PollSchedule::next_due() const {
    return std::min(meter_ + kMeterPeriod, transmit_state_ + kTransmitStatePeriod);
}

} // namespace kestrane
