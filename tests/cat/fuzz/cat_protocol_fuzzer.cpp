// libFuzzer target for the CAT command parser (not part of the test suite). Build and run:
//   clang++ -std=c++20 -g -O1 -fsanitize=fuzzer,address,undefined -Isrc \
//     tests/cat/fuzz/cat_protocol_fuzzer.cpp src/cat/cat_protocol.cpp -o cat_protocol_fuzzer
//   ./cat_protocol_fuzzer -max_len=512 -runs=2000000
#include "cat/cat_protocol.h"

#include <cstdlib>
#include <cstring>

using namespace kestrane;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The first bytes make the radio state, the rest is the line.
    RigSnapshot rig;
    if (size >= 4) {
        rig.connected = data[0] & 1;
        rig.active_vfo = (data[0] >> 1) & 1;
        rig.split = (data[0] >> 2) & 1;
        rig.transmitting = (data[0] >> 3) & 1;
        rig.vfo[0].filter = data[1];
        rig.vfo[1].mode = (data[2] & 1) ? Mode::Cw : Mode::Fm;
        rig.vfo[0].data = data[2] & 2;
        rig.agc = data[3];
        rig.meter_s = data[3];
        data += 4;
        size -= 4;
    }
    const std::string_view line(reinterpret_cast<const char*>(data), size);
    const CatOutcome out = respond(line, rig, rig.split);
    const std::string reply = out.set ? out.set->reply(kCatOk) : out.reply;
    if (out.foreign && (out.set || !out.reply.empty())) std::abort();
    if (!reply.empty() && reply.back() != '\n') std::abort();
    if (reply.find('\r') != std::string::npos) std::abort();
    if (out.set && !rig.connected) std::abort();
    if (const auto* f = out.set ? std::get_if<catset::Frequency>(&out.set->value) : nullptr)
        if (f->hz < kMinFrequency || f->hz > kMaxFrequency) std::abort();
    return 0;
}
