// The command table: each rigctld command, short and long name, and what it answers.
#include "cat_capabilities.h"
#include "cat_parser.h"
#include "cat_protocol.h"
#include "cat_values.h"

#include <array>
#include <initializer_list>
#include <vector>

namespace kestrane {
namespace {

using namespace cat;

// Returns 1 when VFO 0 is active and 0 otherwise.
std::uint8_t other_vfo(const RigSnapshot& rig) {
    return rig.active_vfo == 0 ? 1 : 0;
}

// Example: with A active and split on, Tx resolves to B (1); with split off it resolves to A.
std::uint8_t resolve(VfoToken token, const RigSnapshot& rig) {
    switch (token) {
    case VfoToken::A:
        return 0;
    case VfoToken::B:
        return 1;
    case VfoToken::Current:
        return rig.active_vfo;
    case VfoToken::Tx:
        return rig.split ? other_vfo(rig) : rig.active_vfo;
    }
    // Reached only for a token outside the enum; the active VFO is used then.
    return rig.active_vfo;
}

// Any nonzero index is named VFOB.
std::string_view vfo_name(std::uint8_t vfo) {
    return vfo == 0 ? "VFOA" : "VFOB";
}

// Example: rprt(-11) gives "RPRT -11\n".
std::string rprt(int code) {
    return "RPRT " + std::to_string(code) + "\n";
}

// ---- Replies ----

struct Request {
    bool extended = false;
    char separator = '\n';
    // Built from the command's long name and every original argument, the VFO token included.
    std::string header;                 // "get_freq: VFOA", for the extended form
    std::uint8_t vfo = 0;               // the VFO the command names, or the active one
    // These views point into the line passed to respond, so a Request must not outlive that line.
    std::vector<std::string_view> args; // after the VFO token
};

struct Labelled {
    std::string_view label;
    std::string value;
};

// The plain form gives bare value lines with no RPRT. The extended form gives the header, one
// "label: value" line per item and then RPRT 0. Example: an extended get_freq on VFOA at 14074000
// with '\n' as separator gives "get_freq: VFOA\nFrequency: 14074000\nRPRT 0\n". The final RPRT
// line always ends in '\n', whatever the separator.
CatOutcome values(const Request& req, std::initializer_list<Labelled> items) {
    CatOutcome out;
    if (!req.extended) {
        for (const Labelled& item : items) out.reply += item.value + "\n";
        return out;
    }
    out.reply = req.header + req.separator;
    for (const Labelled& item : items) {
        out.reply += item.label;
        out.reply += ": ";
        out.reply += item.value;
        out.reply += req.separator;
    }
    out.reply += rprt(kCatOk);
    return out;
}

// The extended form puts the header line before the RPRT line.
CatOutcome error(const Request& req, int code) {
    CatOutcome out;
    out.reply = req.extended ? req.header + req.separator + rprt(code) : rprt(code);
    return out;
}

// Nothing is answered yet. The pending set keeps the header (extended form only) so that
// CatPendingSet::reply can add the code the bridge returns later.
CatOutcome set(const Request& req, CatSet value) {
    CatOutcome out;
    out.set = CatPendingSet{std::move(value), req.extended ? req.header + req.separator : std::string()};
    return out;
}

// ---- Commands ----

CatOutcome get_freq(const Request& req, const RigSnapshot& rig) {
    // Any argument left after the VFO token makes the request invalid.
    if (!req.args.empty()) return error(req, kCatInvalid);
    return values(req, {{"Frequency", std::to_string(rig.vfo[req.vfo].hz)}});
}

CatOutcome set_freq_of(const Request& req, std::uint8_t vfo) {
    if (req.args.size() != 1) return error(req, kCatInvalid);
    const auto hz = parse_frequency(req.args[0]);
    if (!hz) return error(req, kCatInvalid);
    return set(req, catset::Frequency{vfo, *hz});
}

CatOutcome mode_of(const Request& req, const RigSnapshot& rig, std::uint8_t vfo, std::string_view mode_label,
                   std::string_view passband_label) {
    if (!req.args.empty()) return error(req, kCatInvalid);
    const Vfo& v = rig.vfo[vfo];
    return values(req, {{mode_label, std::string(mode_name(v.mode, v.data))},
                        {passband_label, std::to_string(passband_hz(v.mode, v.data, v.filter))}});
}

CatOutcome set_mode_of(const Request& req, std::uint8_t vfo) {
    // Takes a mode and an optional passband. -1 leaves filter empty, so the current filter is
    // kept; any value below -1 is invalid; any other value goes through filter_for.
    if (req.args.empty() || req.args.size() > 2) return error(req, kCatInvalid);
    const ModeName* mode = find_mode(req.args[0]);
    if (!mode) return error(req, kCatInvalid);
    std::optional<std::uint8_t> filter;
    if (req.args.size() == 2) {
        const auto passband = parse_integer(req.args[1]);
        if (!passband || *passband < -1) return error(req, kCatInvalid);
        if (*passband != -1) filter = filter_for(mode->mode, mode->data, *passband);
    }
    return set(req, catset::ModeSet{vfo, mode->mode, mode->data, filter});
}

CatOutcome get_mode(const Request& req, const RigSnapshot& rig) {
    return mode_of(req, rig, req.vfo, "Mode", "Passband");
}
CatOutcome set_mode(const Request& req, const RigSnapshot&) {
    return set_mode_of(req, req.vfo);
}
CatOutcome set_freq(const Request& req, const RigSnapshot&) {
    return set_freq_of(req, req.vfo);
}

// Split frequency and mode are those of the other VFO, the one that transmits in split.
CatOutcome get_split_freq(const Request& req, const RigSnapshot& rig) {
    if (!req.args.empty()) return error(req, kCatInvalid);
    return values(req, {{"TX Frequency", std::to_string(rig.vfo[other_vfo(rig)].hz)}});
}
CatOutcome set_split_freq(const Request& req, const RigSnapshot& rig) {
    return set_freq_of(req, other_vfo(rig));
}
CatOutcome get_split_mode(const Request& req, const RigSnapshot& rig) {
    return mode_of(req, rig, other_vfo(rig), "TX Mode", "TX Passband");
}
CatOutcome set_split_mode(const Request& req, const RigSnapshot& rig) {
    return set_mode_of(req, other_vfo(rig));
}

CatOutcome get_vfo(const Request& req, const RigSnapshot& rig) {
    if (!req.args.empty()) return error(req, kCatInvalid);
    return values(req, {{"VFO", std::string(vfo_name(rig.active_vfo))}});
}

CatOutcome set_vfo(const Request& req, const RigSnapshot& rig) {
    if (req.args.size() != 1) return error(req, kCatInvalid);
    const auto token = parse_vfo(req.args[0]);
    if (!token) return error(req, kCatInvalid);
    return set(req, catset::Vfo{resolve(*token, rig)});
}

CatOutcome get_split(const Request& req, const RigSnapshot& rig) {
    if (!req.args.empty()) return error(req, kCatInvalid);
    // With split off, the TX VFO reported is the active one.
    const std::uint8_t tx = rig.split ? other_vfo(rig) : rig.active_vfo;
    return values(req, {{"Split", rig.split ? "1" : "0"}, {"TX VFO", std::string(vfo_name(tx))}});
}

CatOutcome set_split(const Request& req, const RigSnapshot&) {
    if (req.args.empty() || req.args.size() > 2) return error(req, kCatInvalid);
    const auto on = parse_integer(req.args[0]);
    if (!on || (*on != 0 && *on != 1)) return error(req, kCatInvalid);
    // An optional TX VFO token must parse, but its value is not used.
    if (req.args.size() == 2 && !parse_vfo(req.args[1])) return error(req, kCatInvalid);
    return set(req, catset::Split{*on == 1});
}

CatOutcome get_ptt(const Request& req, const RigSnapshot& rig) {
    if (!req.args.empty()) return error(req, kCatInvalid);
    return values(req, {{"PTT", rig.transmitting ? "1" : "0"}});
}

CatOutcome set_ptt(const Request& req, const RigSnapshot&) {
    if (req.args.size() != 1) return error(req, kCatInvalid);
    // 0 off; 1 on, 2 on from the microphone, 3 on with the data audio.
    const auto value = parse_integer(req.args[0]);
    if (!value || *value < 0 || *value > 3) return error(req, kCatInvalid);
    // Values 1 to 3 all mean keyed.
    return set(req, catset::Ptt{*value != 0});
}

CatOutcome get_level(const Request& req, const RigSnapshot& rig) {
    if (req.args.size() != 1) return error(req, kCatInvalid);
    const LevelEntry* level = find_level(req.args[0]);
    if (!level) return error(req, kCatInvalid);
    // A known level with no reader answers not implemented rather than invalid.
    if (!level->read) return error(req, kCatNotImplemented);
    return values(req, {{"Level Value", level->read(rig)}});
}

CatOutcome set_level(const Request& req, const RigSnapshot&) {
    if (req.args.size() != 2) return error(req, kCatInvalid);
    const LevelEntry* level = find_level(req.args[0]);
    // A level that is not settable is invalid, while a settable one with no target answers not
    // implemented.
    if (!level || !level->settable) return error(req, kCatInvalid);
    if (!level->sets) return error(req, kCatNotImplemented);
    const auto number = parse_number(req.args[1]);
    if (!number) return error(req, kCatInvalid);
    const auto value = level_value(*level->sets, *number);
    // level_value may refuse the number, and that answer is invalid too.
    if (!value) return error(req, kCatInvalid);
    return set(req, catset::Level{*level->sets, *value});
}

CatOutcome get_func(const Request& req, const RigSnapshot& rig) {
    if (req.args.size() != 1) return error(req, kCatInvalid);
    const FuncEntry* func = find_func(req.args[0]);
    if (!func) return error(req, kCatInvalid);
    if (!func->func) return error(req, kCatNotImplemented);
    return values(req, {{"Func Status", func->read(rig) ? "1" : "0"}});
}

CatOutcome set_func(const Request& req, const RigSnapshot&) {
    if (req.args.size() != 2) return error(req, kCatInvalid);
    const FuncEntry* func = find_func(req.args[0]);
    if (!func) return error(req, kCatInvalid);
    if (!func->func) return error(req, kCatNotImplemented);
    const auto on = parse_integer(req.args[1]);
    if (!on || (*on != 0 && *on != 1)) return error(req, kCatInvalid);
    return set(req, catset::Func{*func->func, *on == 1});
}

CatOutcome get_powerstat(const Request& req, const RigSnapshot&) {
    if (!req.args.empty()) return error(req, kCatInvalid);
    // needs_radio is set for this command, so a disconnected rig answers -11 before this runs;
    // connected, the power is always reported on.
    return values(req, {{"Power Status", "1"}});
}

CatOutcome get_lock_mode(const Request& req, const RigSnapshot&) {
    // Clients from 4.6 read the value and an RPRT line, even in the plain form.
    CatOutcome out = values(req, {{"Locked", "0"}});
    // The plain form gets an RPRT line as well, since those clients read one.
    if (!req.extended) out.reply += rprt(kCatOk);
    return out;
}

CatOutcome chk_vfo(const Request& req, const RigSnapshot&) {
    CatOutcome out;
    // Answers 1 whether or not a radio is connected.
    out.reply = req.extended ? "ChkVFO: 1\n" : "1\n";
    return out;
}

CatOutcome dump_state(const Request&, const RigSnapshot&) {
    CatOutcome out;
    // The cached block is sent as is, with no header or RPRT, since it ends with its own "done"
    // line.
    out.reply = dump_state_text();
    return out;
}

// Asked by clients from 4.7 at open; any RPRT means "no streaming".
CatOutcome stream_caps(const Request&, const RigSnapshot&) {
    CatOutcome out;
    out.reply = rprt(kCatNotImplemented);
    return out;
}

CatOutcome quit(const Request&, const RigSnapshot&) {
    CatOutcome out;
    out.reply = rprt(kCatOk);
    // The RPRT 0 goes out and the outcome also asks for the connection to close.
    out.close = true;
    return out;
}

struct Command {
    // Entries with 0 are never matched by a one-letter command.
    char short_name; // 0: long form only
    std::string_view long_name;
    // When set, a leading VFO token is stripped from the arguments in respond.
    bool takes_vfo;   // carries a VFO token in VFO mode
    bool needs_radio; // answered RPRT -11 while no radio is connected
    CatOutcome (*run)(const Request&, const RigSnapshot&);
};

// The table is searched in order and the first match wins. 'q' and 'Q' share the long name "quit",
// and both entries have the same handler. The entries with needs_radio false answer even with no
// radio connected.
constexpr std::array<Command, 25> kCommands{{
    {'f', "get_freq", true, true, get_freq},
    {'F', "set_freq", true, true, set_freq},
    {'m', "get_mode", true, true, get_mode},
    {'M', "set_mode", true, true, set_mode},
    {'v', "get_vfo", false, true, get_vfo},
    {'V', "set_vfo", false, true, set_vfo},
    {'s', "get_split_vfo", true, true, get_split},
    {'S', "set_split_vfo", true, true, set_split},
    {'i', "get_split_freq", true, true, get_split_freq},
    {'I', "set_split_freq", true, true, set_split_freq},
    {'x', "get_split_mode", true, true, get_split_mode},
    {'X', "set_split_mode", true, true, set_split_mode},
    {'t', "get_ptt", true, true, get_ptt},
    {'T', "set_ptt", true, true, set_ptt},
    {'l', "get_level", true, true, get_level},
    {'L', "set_level", true, true, set_level},
    {'u', "get_func", true, true, get_func},
    {'U', "set_func", true, true, set_func},
    {'q', "quit", false, false, quit},
    {'Q', "quit", false, false, quit},
    {0, "chk_vfo", false, false, chk_vfo},
    {0, "dump_state", false, false, dump_state},
    {0, "get_powerstat", false, true, get_powerstat},
    {0, "get_lock_mode", false, false, get_lock_mode},
    {0, "stream_caps", false, false, stream_caps},
}};

const Command* find_command(const ParsedLine& line) {
    for (const Command& c : kCommands) {
        // The long form matches the full name. The short form matches only a one-character name
        // equal to a nonzero short_name.
        if (line.long_form ? c.long_name == line.name
                           : (c.short_name != 0 && line.name.size() == 1 && line.name[0] == c.short_name))
            return &c;
    }
    return nullptr;
}

// The reply stays empty and the line is flagged foreign.
CatOutcome foreign() {
    CatOutcome out;
    out.foreign = true;
    return out;
}

} // namespace

// Example: an extended set_freq applied with code 0 gives "set_freq: VFOA 14074000\nRPRT 0\n"; in
// the plain form it gives "RPRT 0\n".
std::string CatPendingSet::reply(int code) const {
    return reply_header + rprt(code);
}

CatOutcome respond(std::string_view line, const RigSnapshot& rig, bool spoken) {
    // Drops one trailing CR, so lines ending in CRLF parse like those ending in LF.
    if (line.ends_with('\r')) line.remove_suffix(1);
    // Never echoed into an extended reply, where it could forge lines.
    if (!is_protocol_text(line)) return foreign();
    const std::optional<ParsedLine> parsed = parse_line(line);
    // A line that does not parse gets the default outcome: no reply, and it is neither flagged
    // foreign nor marked as a known command.
    if (!parsed) return {};
    if (is_http_line(*parsed)) return foreign();
    const Command* command = find_command(*parsed);
    if (!command) {
        // While spoken is false, an unknown command flags the line foreign; once it is true, the
        // client gets RPRT with the not-implemented code.
        if (!spoken) return foreign();
        return {rprt(kCatNotImplemented), std::nullopt, false};
    }

    Request req;
    req.extended = parsed->extended;
    req.separator = parsed->separator;
    req.header = std::string(command->long_name) + ":";
    for (std::string_view arg : parsed->args) {
        req.header += ' ';
        req.header += arg;
    }
    std::vector<std::string_view> args = parsed->args;
    // In VFO mode the token comes first; it may be left out, as rigctl typed by hand does.
    req.vfo = rig.active_vfo;
    if (command->takes_vfo && !args.empty()) {
        // The first argument is removed only if it parses as a VFO token. "F 14074000" sets the
        // active VFO, while "F VFOB 14074000" sets B.
        if (const auto token = parse_vfo(args[0])) {
            req.vfo = resolve(*token, rig);
            args.erase(args.begin());
        }
    }
    req.args = std::move(args);
    CatOutcome out =
        command->needs_radio && !rig.connected ? error(req, kCatNotAvailable) : command->run(req, rig);
    // Marked known even when the answer is an error.
    out.known_command = true;
    return out;
}

} // namespace kestrane
