// The fixed polling schedule: the S-meter (or, while transmitting, the four
// transmit meters in turn) every 40 ms, the transmit state every 80 ms, and one
// query of the settings rotation every 150 ms while receiving, with a meter poll.
#pragma once

#include "civ_codec.h"

#include <array>
#include <chrono>
#include <cstddef>

namespace kestrane {

using PollClock = std::chrono::steady_clock;

inline constexpr auto kMeterPeriod = std::chrono::milliseconds(40);
inline constexpr auto kTransmitStatePeriod = std::chrono::milliseconds(80);
inline constexpr auto kRotationPeriod = std::chrono::milliseconds(150);

inline constexpr std::array<const civ::Query*, 4> kTransmitMeters = {
    &civ::query::kPoMeter, &civ::query::kSwrMeter, &civ::query::kAlcMeter, &civ::query::kCompMeter};

// No bare 07: on an Icom radio it is no read but "select VFO mode" (it would pull
// the radio out of memory mode every turn); the active VFO is the one last selected.
inline constexpr std::array<const civ::Query*, 2 + civ::kSettingQueries.size()> kRotation = [] {
    std::array<const civ::Query*, 2 + civ::kSettingQueries.size()> rotation{&civ::query::kFrequency,
                                                                            &civ::query::kMode};
    for (std::size_t i = 0; i < civ::kSettingQueries.size(); ++i) rotation[2 + i] = civ::kSettingQueries[i];
    return rotation;
}();

// The queries due at one poll pass, in writing order.
struct DueQueries {
    std::array<const civ::Query*, 3> queries{};
    std::size_t count = 0;
    const civ::Query* const* begin() const { return queries.data(); }
    const civ::Query* const* end() const { return queries.data() + count; }
};

class PollSchedule {
  public:
    explicit PollSchedule(PollClock::time_point start)
        : meter_(start), transmit_state_(start), rotation_(start) {}

    // Each timer keeps its own cadence (the next slot follows the previous one)
    // unless it fell a whole period behind, or the loop stalled (the meter fell a
    // whole period behind, as after a burst of commands): then each due starts from now.
    DueQueries due(PollClock::time_point now, bool transmitting);
    // When due() next has something to write: the worker sleeps until then.
    PollClock::time_point next_due() const;

    std::size_t rotation_index() const { return rotation_index_; }
    std::size_t meter_index() const { return meter_index_; }

  private:
    PollClock::time_point meter_;
    PollClock::time_point transmit_state_;
    PollClock::time_point rotation_;
    std::size_t meter_index_ = 0;
    std::size_t rotation_index_ = 0;
};

} // namespace kestrane
