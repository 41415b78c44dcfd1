// libFuzzer target for the receive path (built by scripts/fuzz).
#include "comm/civ_codec.h"
#include "comm/reply_intake.h"

#include "helpers/fuzz_target.h"

#include <cstdlib>

KESTRANE_FUZZ_TARGET(reply_intake) {
    using namespace kestrane;
    const std::uint8_t* data = in.data();
    std::size_t size = in.size();
    if (size == 0) return;
    // The first byte sets the read size, so splits land everywhere.
    const std::size_t chunk = 1 + data[0] % 64;
    const std::span<const std::uint8_t> stream(data + 1, size - 1);

    // The whole input taken as one frame, accepted or not.
    auto decoded = civ::decode_frame(stream, data[0] & 1);
    if (const auto* d = std::get_if<civ::ScopeDivision>(&decoded); d && !d->data.empty()) {
        // Any scope data must lie inside the stream, starting at offset 9 or later and ending
        // before the last byte.
        fuzz_require(d->data.data() >= stream.data() + 9 &&
                         d->data.data() + d->data.size() < stream.data() + stream.size(),
                     "scope points outside the frame's body");
    }

    ReplyIntake intake;
    // For example, a first byte of 70 gives 1 + 70 % 64 = 7-byte reads.
    for (std::size_t at = 0; at < stream.size(); at += chunk) {
        const std::size_t n = std::min(chunk, stream.size() - at);
        intake.take(stream.subspan(at, n), [](RadioEvent&& e) {
            if (const auto* f = std::get_if<ev::Frequency>(&e); f)
                fuzz::fuzz_require(f->hz >= 30000 && f->hz <= 74800000, "a frequency out of range");
            if (const auto* v = std::get_if<ev::ActiveVfo>(&e); v)
                fuzz::fuzz_require(v->vfo <= 1, "a VFO out of range");
            if (const auto* l = std::get_if<ev::SpectrumLine>(&e); l)
                fuzz::fuzz_require(!l->points.empty() && l->points.size() <= kMaxSweepPoints,
                                   "a bad spectrum line");
        });
        // Checked after every chunk, not only at the end, so pending data stays bounded at each
        // step.
        fuzz_require(intake.pending().size() <= kMaxPendingBytes, "more than kMaxPendingBytes pending");
    }
}
