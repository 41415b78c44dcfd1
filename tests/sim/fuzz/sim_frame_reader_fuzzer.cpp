// The simulated radio's frame reader on the controller's raw bytes, read in
// chunks the first byte sets. What must hold: the frames do not depend on the
// reads; each has 1 to kMaxPreamble FE, a body of at most kMaxBody bytes with no
// FE or FD; each is, as received, in the input in order; a clean frame (FE FE,
// a short body without FE or FD, FD) always comes out.
#include "helpers/fuzz_target.h"
#include "sim_frame_reader.h"

#include <algorithm>

namespace {

using kestrane::sim::ReceivedFrame;

std::vector<ReceivedFrame> frames_of(kestrane::fuzz::Input stream, std::size_t chunk) {
    kestrane::sim::FrameReader reader;
    std::vector<ReceivedFrame> frames;
    for (std::size_t at = 0; at < stream.size(); at += chunk)
        reader.feed(stream.subspan(at, std::min(chunk, stream.size() - at)), frames);
    return frames;
}

bool same(const std::vector<ReceivedFrame>& a, const std::vector<ReceivedFrame>& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](const ReceivedFrame& x, const ReceivedFrame& y) {
                          return x.preamble == y.preamble && x.body == y.body;
                      });
}

} // namespace

KESTRANE_FUZZ_TARGET(sim_frame_reader) {
    if (in.empty()) return;
    const std::size_t chunk = 1 + in[0] % 97;
    const auto stream = in.subspan(1);
    const auto frames = frames_of(stream, chunk);
    fuzz_require(same(frames, frames_of(stream, stream.size() ? stream.size() : 1)),
                 "the frames depend on the reads");

    std::size_t from = 0;
    for (const ReceivedFrame& f : frames) {
        fuzz_require(f.preamble >= 1 && f.preamble <= kestrane::sim::kMaxPreamble, "preamble out of bounds");
        fuzz_require(f.body.size() <= kestrane::sim::kMaxBody, "body longer than kMaxBody");
        fuzz_require(
            std::none_of(f.body.begin(), f.body.end(), [](std::uint8_t b) { return b == 0xFE || b == 0xFD; }),
            "FE or FD inside a body");
        if (f.preamble == kestrane::sim::kMaxPreamble) continue; // a longer run was cut to the limit
        const auto raw = kestrane::sim::raw_bytes(f);
        const auto found = std::search(stream.begin() + static_cast<std::ptrdiff_t>(from), stream.end(),
                                       raw.begin(), raw.end());
        fuzz_require(found != stream.end(), "a frame not in the input, or out of order");
        from = static_cast<std::size_t>(found - stream.begin()) + raw.size();
    }

    std::size_t clean = 0;
    for (std::size_t i = 0; i + 2 < stream.size(); ++i) {
        if (stream[i] != 0xFE || stream[i + 1] != 0xFE || (i > 0 && stream[i - 1] == 0xFE)) continue;
        std::size_t j = i + 2;
        while (j < stream.size() && stream[j] == 0xFE) ++j;
        const std::size_t body = j;
        while (j < stream.size() && stream[j] != 0xFE && stream[j] != 0xFD) ++j;
        if (j < stream.size() && stream[j] == 0xFD && j - body <= kestrane::sim::kMaxBody &&
            j - i < kestrane::sim::kMaxPreamble)
            ++clean;
    }
    fuzz_require(frames.size() >= clean, "a clean frame was lost");
}
