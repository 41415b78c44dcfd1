// Cuts CI-V frames out of the bytes received so far. A frame runs from a FE FE
// start marker to the next FD; bytes before it (line noise) go with it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace kestrane {

// Past this many bytes without an end of message, the pending frame start is given up.
inline constexpr std::size_t kMaxPendingBytes = 1024;

struct FrameScan {
    bool complete = false;    // a frame was found
    std::size_t start = 0;    // its first FE
    std::size_t size = 0;     // up to and including its FD
    std::size_t consumed = 0; // bytes to remove from the front
};

// Looks at the front of `pending` for the next frame. When none is complete,
// `consumed` says how much can be dropped for good: noise holding no start
// marker, or, past kMaxPendingBytes, everything before the last start marker
// (and that marker too when more than kMaxPendingBytes follow it). The frame
// starts at the last FE FE before its FD, so a wake-up run or a truncated frame
// ahead of it does not swallow it.
FrameScan scan_frame(std::span<const std::uint8_t> pending);

// Hands every complete frame to on_frame in order, then removes what was used;
// afterwards at most kMaxPendingBytes wait for their end of message.
template <class OnFrame> void extract_frames(std::vector<std::uint8_t>& buffer, OnFrame&& on_frame) {
    std::size_t used = 0;
    for (;;) {
        const std::span<const std::uint8_t> rest = std::span<const std::uint8_t>(buffer).subspan(used);
        const FrameScan scan = scan_frame(rest);
        if (scan.complete) on_frame(rest.subspan(scan.start, scan.size));
        used += scan.consumed;
        if (!scan.complete && scan.consumed == 0) break;
    }
    buffer.erase(buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(used));
}

} // namespace kestrane
