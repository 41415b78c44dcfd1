// What the worker does with the bytes it reads: frames cut out of the stream,
// kept only when the radio sent them to us, decoded, scope divisions joined
// into sweeps. No I/O and no clock, so it can be fed any stream.
#pragma once

#include "civ_codec.h"
#include "frame_extractor.h"
#include "radio_event.h"
#include "sweep_assembly.h"

#include <cstdint>
#include <span>
#include <variant>
#include <vector>

namespace kestrane {

class ReplyIntake {
  public:
    // Last data flag commanded (used by the short mode reply) and the transmit
    // flag, which a transmit-state reply also sets.
    bool last_data_flag = false;
    bool transmitting = false;

    // Appends `bytes` and handles every complete frame, calling emit(RadioEvent&&)
    // for each event in order. Returns whether any accepted frame came (a sign of life).
    template <class Emit> bool take(std::span<const std::uint8_t> bytes, Emit&& emit) {
        received_.insert(received_.end(), bytes.begin(), bytes.end());
        bool accepted = false;
        extract_frames(received_, [&](std::span<const std::uint8_t> frame) {
            if (!civ::is_accepted(frame)) return; // echoes of our own frames, foreign traffic
            accepted = true;
            civ::Decoded decoded = civ::decode_frame(frame, last_data_flag);
            if (auto* event = std::get_if<RadioEvent>(&decoded)) {
                if (const auto* tx = std::get_if<ev::Transmitting>(event)) transmitting = tx->on;
                emit(std::move(*event));
            } else if (const auto* division = std::get_if<civ::ScopeDivision>(&decoded)) {
                if (auto line = sweep_.add(*division)) emit(RadioEvent{std::move(*line)});
            }
        });
        return accepted;
    }

    const std::vector<std::uint8_t>& pending() const { return received_; }
    const SweepAssembly& sweep() const { return sweep_; }

  private:
    std::vector<std::uint8_t> received_;
    SweepAssembly sweep_;
};

} // namespace kestrane
