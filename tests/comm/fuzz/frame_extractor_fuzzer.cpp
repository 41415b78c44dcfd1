// The CI-V frame extractor on raw bytes from the port, read in chunks whose size
// the first byte sets. What must hold: every frame handed out is FE FE ... FD with
// no other FD and no later start marker inside, frames come out in input order,
// at most kMaxPendingBytes stay pending, and for an input within that limit every
// clean frame (FE FE, no FE or FD, FD) comes out, whatever the chunks.
#include "comm/frame_extractor.h"
#include "helpers/fuzz_target.h"

#include <algorithm>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

std::vector<Bytes> frames_of(kestrane::fuzz::Input stream, std::size_t chunk) {
    using kestrane::fuzz::fuzz_require;
    std::vector<Bytes> frames;
    Bytes buffer;
    for (std::size_t at = 0; at < stream.size(); at += chunk) {
        const auto piece = stream.subspan(at, std::min(chunk, stream.size() - at));
        buffer.insert(buffer.end(), piece.begin(), piece.end());
        kestrane::extract_frames(
            buffer, [&](std::span<const std::uint8_t> f) { frames.emplace_back(f.begin(), f.end()); });
        fuzz_require(buffer.size() <= kestrane::kMaxPendingBytes, "more than kMaxPendingBytes left pending");
    }
    return frames;
}

} // namespace

KESTRANE_FUZZ_TARGET(frame_extractor) {
    if (in.empty()) return;
    const std::size_t chunk = 1 + in[0] % 97;
    const auto stream = in.subspan(1);
    const std::vector<Bytes> frames = frames_of(stream, chunk);

    std::size_t from = 0;
    for (const Bytes& f : frames) {
        fuzz_require(f.size() >= 3 && f[0] == 0xFE && f[1] == 0xFE && f.back() == 0xFD,
                     "frame not FE FE ... FD");
        fuzz_require(std::count(f.begin(), f.end(), 0xFD) == 1, "an FD inside a frame");
        for (std::size_t i = 1; i + 2 < f.size(); ++i)
            fuzz_require(!(f[i] == 0xFE && f[i + 1] == 0xFE), "a frame kept an earlier start marker");
        const auto found =
            std::search(stream.begin() + static_cast<std::ptrdiff_t>(from), stream.end(), f.begin(), f.end());
        fuzz_require(found != stream.end(), "a frame not in the input, or out of order");
        from = static_cast<std::size_t>(found - stream.begin()) + f.size();
    }

    if (stream.size() > kestrane::kMaxPendingBytes) return;
    fuzz_require(frames == frames_of(stream, stream.size() ? stream.size() : 1),
                 "the frames depend on the reads");
    std::size_t clean = 0;
    for (std::size_t i = 0; i + 2 < stream.size(); ++i) {
        if (stream[i] != 0xFE || stream[i + 1] != 0xFE) continue;
        std::size_t j = i + 2;
        while (j < stream.size() && stream[j] != 0xFE && stream[j] != 0xFD) ++j;
        if (j < stream.size() && stream[j] == 0xFD) {
            const Bytes want(stream.begin() + static_cast<std::ptrdiff_t>(i),
                             stream.begin() + static_cast<std::ptrdiff_t>(j + 1));
            fuzz_require(std::find(frames.begin(), frames.end(), want) != frames.end(),
                         "a clean frame was lost");
            ++clean;
        }
    }
    fuzz_require(frames.size() >= clean, "fewer frames than clean frames");
}
