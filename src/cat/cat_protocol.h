// The rigctld network protocol as its clients speak it: one command line in,
// the reply bytes out. Reads are answered from the snapshot; a set comes back
// as a value for the window thread to apply, and its reply is made once the
// outcome is known, so a read right after it sees the new value.
#pragma once

#include "radio/frequency_range.h"
#include "rig_snapshot.h"

#include <optional>
#include <string>
#include <string_view>

namespace kestrane {

struct CatOutcome {
    // The whole reply when there is no set; otherwise the extended-form header
    // that goes before the set's "RPRT n" line (empty in the plain form).
    std::string reply;
    std::optional<CatSet> set;
    bool close = false; // "q": the reply, then the connection ends
};

// Protocol lines are printable ASCII (tabs allowed); anything else is not a client speaking it.
bool is_protocol_text(std::string_view line);

// One line without its "\n" (a trailing "\r" is dropped). An empty line gives an
// empty reply and nothing else; a line that is not protocol text, RPRT -1.
CatOutcome respond(std::string_view line, const RigSnapshot& rig);

// The reply to a set once applied: the header, then "RPRT <code>\n".
std::string finish_set(const CatOutcome& outcome, int code);

// The passband a filter gives in a mode, in Hz.
int passband_hz(Mode mode, std::uint8_t filter);

// The dB above S9 the S-meter reading stands for (-54 = S0, 0 = S9, +60 = full scale).
int strength_db(std::uint8_t meter_s);

} // namespace kestrane
