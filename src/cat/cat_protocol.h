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

// A set on its way to the window thread.
struct CatPendingSet {
    CatSet value;
    std::string reply_header; // the extended form's first line; empty in the plain form

    // The reply once the set was applied with reply code `code`.
    std::string reply(int code) const;
};

struct CatOutcome {
    std::string reply;                // the whole reply, when the line holds no set
    std::optional<CatPendingSet> set; // otherwise: answered once applied
    bool close = false;               // "q": the reply, then the connection ends
    // Not a rigctld client (a web page's HTTP request, bytes that are no text, or
    // an unknown command before any known one): closed at once, nothing of it applied.
    bool foreign = false;
    bool known_command = false; // a command of the protocol, even if refused
};

// One line without its "\n" (a trailing "\r" is dropped). `spoken`: the
// connection sent a known command before. An empty line gives an empty reply.
CatOutcome respond(std::string_view line, const RigSnapshot& rig, bool spoken);

} // namespace kestrane
