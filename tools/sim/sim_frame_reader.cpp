/*
 * FrameReader is a three-stage state machine fed arbitrary chunks. stage_ and current_ persist
 * across calls, so a frame split over two reads completes on the second. raw_bytes rebuilds what
 * was received for the log.
 */
#include "sim_frame_reader.h"

namespace kestrane::sim {

namespace {
constexpr std::uint8_t kFe = 0xFE;
constexpr std::uint8_t kFd = 0xFD;
} // namespace

void FrameReader::feed(std::span<const std::uint8_t> bytes, std::vector<ReceivedFrame>& out) {
    for (std::uint8_t b : bytes) {
        switch (stage_) {
        case Stage::Idle:
            if (b == kFe) {
                current_ = ReceivedFrame{1, {}};
                stage_ = Stage::Preamble;
            }
            break;
        case Stage::Preamble:
            if (b == kFe) {
                // The FE count is capped, so an endless FE run cannot grow it; raw_bytes then
                // reproduces at most kMaxPreamble of them.
                if (current_.preamble < kMaxPreamble) ++current_.preamble;
            } else if (b == kFd) {
                out.push_back(std::move(current_));
                stage_ = Stage::Idle;
            } else {
                current_.body.push_back(b);
                stage_ = Stage::Body;
            }
            break;
        case Stage::Body:
            if (b == kFd) {
                out.push_back(std::move(current_));
                stage_ = Stage::Idle;
            } else if (b == kFe) {
                // A new start marker abandons the unfinished frame.
                current_ = ReceivedFrame{1, {}};
                stage_ = Stage::Preamble;
            } else if (current_.body.size() >= kMaxBody) {
                current_ = ReceivedFrame{};
                stage_ = Stage::Idle;
            } else {
                current_.body.push_back(b);
            }
            break;
        }
    }
}

std::vector<std::uint8_t> raw_bytes(const ReceivedFrame& frame) {
    // Starts with `preamble` copies of FE.
    std::vector<std::uint8_t> bytes(frame.preamble, kFe);
    bytes.insert(bytes.end(), frame.body.begin(), frame.body.end());
    bytes.push_back(kFd);
    return bytes;
}

} // namespace kestrane::sim
