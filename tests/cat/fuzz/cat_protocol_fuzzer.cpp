// libFuzzer target for the CAT command parser (built by scripts/fuzz).
#include "cat/cat_protocol.h"

#include "helpers/fuzz_target.h"

#include <cstdlib>
#include <cstring>

// Fuzzes the CAT responder. With four or more bytes, the first four set the connection, active
// VFO, split, transmit, filter, mode, data, AGC and S-meter fields of a radio snapshot, and the
// rest becomes the command line. Shorter input is all line against a default snapshot. The reply,
// a set's rendered with kCatOk or the plain text, must then keep each invariant below.
KESTRANE_FUZZ_TARGET(cat_protocol) {
    using namespace kestrane;
    const std::uint8_t* data = in.data();
    std::size_t size = in.size();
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
    // A line marked foreign must get neither a set nor reply text.
    fuzz_require(!out.foreign || (!out.set && out.reply.empty()), "a foreign line answered or applied");
    fuzz_require(reply.empty() || reply.back() == '\n', "a reply not ending in a line feed");
    fuzz_require(reply.find('\r') == std::string::npos, "a carriage return in a reply");
    // data[0] bit 0 decides connected, so sets arrive both ways.
    fuzz_require(!out.set || rig.connected, "a set while disconnected");
    if (const auto* f = out.set ? std::get_if<catset::Frequency>(&out.set->value) : nullptr)
        fuzz_require(f->hz >= kMinFrequency && f->hz <= kMaxFrequency, "a frequency out of range");
}
