#include "frame_extractor.h"

#include "civ_codec.h"

#include <algorithm>

namespace kestrane {

namespace {

constexpr std::size_t kNone = static_cast<std::size_t>(-1);

bool start_at(std::span<const std::uint8_t> b, std::size_t i) {
    return i + 1 < b.size() && b[i] == civ::kPreamble && b[i + 1] == civ::kPreamble;
}

std::size_t first_start(std::span<const std::uint8_t> b) {
    for (std::size_t i = 0; i + 1 < b.size(); ++i)
        if (start_at(b, i)) return i;
    return kNone;
}

// The last start marker whose second FE lies before `end`.
std::size_t last_start_before(std::span<const std::uint8_t> b, std::size_t from, std::size_t end) {
    std::size_t found = from;
    for (std::size_t i = from + 1; i + 1 < end; ++i)
        if (start_at(b, i)) found = i;
    return found;
}

} // namespace

FrameScan scan_frame(std::span<const std::uint8_t> pending) {
    FrameScan scan;
    const std::size_t p = first_start(pending);
    if (p == kNone) {
        // No frame can start here; keep only a last FE that may begin a marker.
        scan.consumed = pending.size();
        if (!pending.empty() && pending.back() == civ::kPreamble) --scan.consumed;
        return scan;
    }
    const auto fd_it =
        std::find(pending.begin() + static_cast<std::ptrdiff_t>(p + 2), pending.end(), civ::kEndOfMessage);
    if (fd_it == pending.end()) {
        if (pending.size() > kMaxPendingBytes) {
            // Only the latest start can still become a frame; one that has run
            // longer than the limit without an end is given up as well.
            const std::size_t q = last_start_before(pending, p, pending.size());
            scan.consumed = pending.size() - q > kMaxPendingBytes ? q + 1 : q;
        }
        return scan;
    }
    const std::size_t fd = static_cast<std::size_t>(fd_it - pending.begin());
    scan.complete = true;
    scan.start = last_start_before(pending, p, fd);
    scan.size = fd + 1 - scan.start;
    scan.consumed = fd + 1;
    return scan;
}

} // namespace kestrane
