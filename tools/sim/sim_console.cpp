/*
 * Turns one console line into a ConsoleOutcome for the caller to act on. run_command splits the
 * line into words, checks the arguments and then whether the radio is powered, and only after both
 * checks pass does it change anything. Depending on the command it writes the Sim state directly,
 * takes the broadcast bytes from a sim_radio helper, flips a harness switch, or sets an action. A
 * rejected command changes nothing. LineBuffer sits in front of it, joining raw stdin chunks into
 * whole lines across reads.
 */
#include "sim_console.h"

#include <charconv>

namespace kestrane::sim {

namespace {

// Splits on spaces, tabs and carriage returns, so a CRLF ending leaves no trailing "\r" word and
// runs of separators give no empty words. The views point into `line`, so they stay valid only
// while the caller's string lives.
std::vector<std::string_view> words(std::string_view line) {
    std::vector<std::string_view> out;
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r')) ++i;
        const std::size_t start = i;
        while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r') ++i;
        if (i > start) out.push_back(line.substr(start, i - start));
    }
    return out;
}

// The whole text must parse: "12x" and "" fail, and a value too large for T fails too (from_chars
// reports out of range), so "300" as uint8_t is rejected instead of wrapping.
template <typename T> std::optional<T> number(std::string_view text) {
    T value{};
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc{} || end != text.data() + text.size()) return std::nullopt;
    return value;
}

// Needs exactly two words, the second being lowercase "on" or "off"; "ON" is rejected.
std::optional<bool> on_off(const std::vector<std::string_view>& w) {
    if (w.size() != 2) return std::nullopt;
    if (w[1] == "on") return true;
    if (w[1] == "off") return false;
    return std::nullopt;
}

// The outcome carries only the message: action stays None and no bytes go to the port.
ConsoleOutcome error(std::string text) {
    ConsoleOutcome out;
    out.error = std::move(text);
    return out;
}

} // namespace

// A blank line gives an empty outcome, with no error.
ConsoleOutcome run_command(Sim& sim, Console& console, std::string_view line) {
    const auto w = words(line);
    ConsoleOutcome out;
    if (w.empty()) return out;
    const std::string_view name = w[0];

    if (name == "freq") {
        // The range check comes before the power check, so a bad frequency gets the usage text
        // even while the radio is off.
        const auto hz = w.size() == 2 ? number<std::uint64_t>(w[1]) : std::nullopt;
        if (!hz || !in_frequency_range(*hz))
            return error("usage: freq <hz>, " + std::to_string(kMinFrequency) + " to " +
                         std::to_string(kMaxFrequency));
        if (!sim.state.powered) return error("freq: the radio is switched off");
        out.to_port = tune(sim, *hz);
    } else if (name == "mode") {
        const auto code = w.size() >= 2 && w.size() <= 3 ? mode_code(w[1]) : std::nullopt;
        // With two words the filter stays nullopt and is passed on as "not given"; with three
        // words it must parse.
        const auto filter = w.size() == 3 ? number<std::uint8_t>(w[2]) : std::nullopt;
        // "mode USB 0" and "mode USB 4" both fail here, as does "mode USB x".
        const bool filter_ok = w.size() != 3 || (filter && *filter >= 1 && *filter <= 3);
        if (!code || !filter_ok) return error("usage: mode <LSB|USB|AM|CW|FM> [1|2|3]");
        if (!sim.state.powered) return error("mode: the radio is switched off");
        out.to_port = set_front_mode(sim, *code, filter);
    } else if (name == "level") {
        // A knob turned on the front panel: no broadcast, the controller reads it at its next poll.
        const auto which = w.size() == 3 ? level_named(w[1]) : std::nullopt;
        // The value is parsed as unsigned and capped at 255 by hand, so the narrowing cast below
        // cannot truncate: 300 is rejected rather than stored as 44.
        const auto value = w.size() == 3 ? number<unsigned>(w[2]) : std::nullopt;
        if (!which || !value || *value > 255)
            return error("usage: level <af|rf|sql|nb_level|nr_level|mic|power|comp|monitor|usb_af|usb_mod|"
                         "pbt_in|pbt_out|cw_pitch|key_speed|notch|break_in_delay|vox_gain|anti_vox> <0-255>");
        if (!sim.state.powered) return error("level: the radio is switched off");
        // The levels array is indexed by the enum value that level_named returned.
        sim.state.levels[static_cast<std::size_t>(*which)] = static_cast<std::uint8_t>(*value);
    } else if (name == "data" || name == "split" || name == "nb" || name == "nr" || name == "tuner" ||
               name == "att") {
        // A button pressed on the front panel: no broadcast, the controller learns it by polling (if ever).
        const auto value = on_off(w);
        if (!value) return error("usage: " + std::string(name) + " on|off");
        if (!sim.state.powered) return error(std::string(name) + ": the radio is switched off");
        RadioState& s = sim.state;
        // Only the active VFO's data flag changes; the other VFO keeps its own.
        if (name == "data") s.vfo[s.active].data = *value;
        if (name == "split") s.split = *value;
        if (name == "nb") s.nb = *value;
        if (name == "nr") s.nr = *value;
        if (name == "tuner") s.tuner = *value;
        if (name == "att") s.att = *value;
    } else if (name == "vfo") {
        // "A/B" on the front panel: the other VFO becomes the selected one.
        const bool a = w.size() == 2 && (w[1] == "a" || w[1] == "A");
        const bool b = w.size() == 2 && (w[1] == "b" || w[1] == "B");
        if (!a && !b) return error("usage: vfo a|b");
        if (!sim.state.powered) return error("vfo: the radio is switched off");
        // "b" or "B" selects index 1, and "a" or "A" selects index 0.
        out.to_port = select_front_vfo(sim, b ? 1 : 0);
    } else if (name == "stale_ptt") {
        const auto value = on_off(w);
        if (!value) return error("usage: stale_ptt on|off");
        // Unlike the front-panel commands, harness switches work whether or not the radio is
        // powered.
        sim.stale_ptt = *value;
    } else if (name == "echo" || name == "transceive" || name == "silent") {
        const auto value = on_off(w);
        if (!value) return error("usage: " + std::string(name) + " on|off");
        (name == "echo" ? sim.echo : name == "transceive" ? sim.transceive : console.silent) = *value;
    } else if (name == "state" && w.size() == 1) {
        // state, close and quit take no arguments; "state x" falls through to the unknown-command
        // error.
        out.output = state_line(sim.state);
    } else if (name == "close" && w.size() == 1) {
        out.action = ConsoleOutcome::Action::ClosePort;
    } else if (name == "quit" && w.size() == 1) {
        out.action = ConsoleOutcome::Action::Quit;
    } else {
        // Only the first 80 characters of the line are echoed, which keeps the message short.
        return error(
            "unknown command: " + std::string(line.substr(0, 80)) +
            " (freq, mode, level, data, vfo, split, nb, nr, tuner, att, stale_ptt, echo, transceive, silent, "
            "close, state, quit)");
    }
    return out;
}

// Bytes after the last newline stay in pending_ until a later call completes them. Once a line
// outgrows kMaxLine, the rest of it up to the next newline is discarded and nothing is pushed. For
// example, 5000 characters followed by "\n" yield no line. A '\r' stays in the line and is dropped
// later by words().
void LineBuffer::feed(std::string_view bytes, std::vector<std::string>& lines) {
    for (char c : bytes) {
        if (c == '\n') {
            // After the move, pending_ is in an unspecified state; the clear on the next line
            // makes it empty again.
            if (!overlong_) lines.push_back(std::move(pending_));
            pending_.clear();
            overlong_ = false;
        } else if (!overlong_) {
            // A line of exactly kMaxLine characters is kept, and the next character marks it
            // overlong.
            if (pending_.size() >= kMaxLine) {
                overlong_ = true;
                pending_.clear();
            } else {
                pending_ += c;
            }
        }
    }
}

} // namespace kestrane::sim
