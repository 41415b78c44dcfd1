// libFuzzer target for the receive path (not part of the test suite). Build and run:
//   clang++ -std=c++20 -g -O1 -fsanitize=fuzzer,address,undefined -Isrc \
//     tests/comm/fuzz/reply_intake_fuzzer.cpp src/comm/civ_codec.cpp \
//     src/comm/frame_extractor.cpp src/comm/sweep_assembly.cpp -o reply_intake_fuzzer
//   ./reply_intake_fuzzer -max_len=8192 -max_total_time=300
#include "comm/civ_codec.h"
#include "comm/reply_intake.h"

#include <cstdlib>

using namespace kestrane;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    // The first byte sets the read size, so splits land everywhere.
    const std::size_t chunk = 1 + data[0] % 64;
    const std::span<const std::uint8_t> stream(data + 1, size - 1);

    // The whole input taken as one frame, accepted or not.
    auto decoded = civ::decode_frame(stream, data[0] & 1);
    if (const auto* d = std::get_if<civ::ScopeDivision>(&decoded); d && !d->data.empty()) {
        if (d->data.data() < stream.data() + 9 ||
            d->data.data() + d->data.size() >= stream.data() + stream.size())
            std::abort();
    }

    ReplyIntake intake;
    for (std::size_t at = 0; at < stream.size(); at += chunk) {
        const std::size_t n = std::min(chunk, stream.size() - at);
        intake.take(stream.subspan(at, n), [](RadioEvent&& e) {
            if (const auto* f = std::get_if<ev::Frequency>(&e); f && (f->hz < 30000 || f->hz > 74800000))
                std::abort();
            if (const auto* v = std::get_if<ev::ActiveVfo>(&e); v && v->vfo > 1) std::abort();
            if (const auto* l = std::get_if<ev::SpectrumLine>(&e);
                l && (l->points.empty() || l->points.size() > kMaxSweepPoints))
                std::abort();
        });
        if (intake.pending().size() > kMaxPendingBytes) std::abort();
    }
    return 0;
}
