/*
 * Answers rigctld protocol lines against a snapshot of the radio's state. respond drops a trailing
 * CR, checks the text is printable, reads the extended prefix, finds the command in kCommands by
 * short or long name, takes an optional leading VFO token, and runs the command's handler.
 * Handlers only read the snapshot: a get returns finished reply text, while a set returns a CatSet
 * for the caller to apply with a reply that lacks its result code, which finish_set appends.
 * Replies come as plain values one per line, or in extended form as a header echoing the command,
 * labelled values and RPRT 0. Fixed tables translate mode names, filter widths, levels, functions,
 * AGC settings and meter calibrations between the panel's values and those clients use.
 */
#include "cat_protocol.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <span>
#include <vector>

namespace kestrane {
namespace {

// Accepted by the rigctl 4.5 and 4.7 clients and WSJT-X for an IC-7300. The
// function masks announce NB, NR and TUNER, the ones the panel switches.
constexpr std::string_view kDumpState = "1\n"
                                        "3073\n"
                                        "0\n"
                                        "30000.000000 74800000.000000 0x401dbf -1 -1 0x3 0x1\n"
                                        "0 0 0 0 0 0 0\n"
                                        "1800000.000000 54000000.000000 0x401dbf 2000 100000 0x3 0x1\n"
                                        "0 0 0 0 0 0 0\n"
                                        "0x401dbf 1\n"
                                        "0 0\n"
                                        "0xc0c 2400\n"
                                        "0x192 500\n"
                                        "0x400001 6000\n"
                                        "0x1020 15000\n"
                                        "0 0\n"
                                        "9999\n"
                                        "9999\n"
                                        "0\n"
                                        "0\n"
                                        "1 2 \n"
                                        "20 \n"
                                        "0x40000202\n"
                                        "0x40000202\n"
                                        "0x837003713b\n"
                                        "0x3713b\n"
                                        "0x0\n"
                                        "0x0\n"
                                        "vfo_ops=0x801\n"
                                        "ptt_type=0x1\n"
                                        "targetable_vfo=0x3\n"
                                        "has_set_vfo=1\n"
                                        "has_get_vfo=1\n"
                                        "has_set_freq=1\n"
                                        "has_get_freq=1\n"
                                        "timeout=1000\n"
                                        "rig_model=3073\n"
                                        "done\n";

// ---- Values ----

// The IC-7300's default widths of FIL1, FIL2 and FIL3.
struct FilterWidths {
    Mode mode;
    std::array<int, 3> hz;
    std::uint8_t normal; // the filter of the width dump_state gives as the mode's normal one
};
// hz[0] is FIL1's width, so filter n's width is hz[n - 1].
constexpr std::array<FilterWidths, 5> kFilterWidths{{
    {Mode::Lsb, {3000, 2400, 1800}, 2},
    {Mode::Usb, {3000, 2400, 1800}, 2},
    {Mode::Cw, {1200, 500, 250}, 2},
    {Mode::Am, {9000, 6000, 3000}, 2},
    {Mode::Fm, {15000, 10000, 7000}, 1},
}};

// A mode not in the table falls back to the USB row, so width lookups never fail.
const FilterWidths& widths_of(Mode mode) {
    for (const FilterWidths& w : kFilterWidths)
        if (w.mode == mode) return w;
    return kFilterWidths[1];
}

// The filter whose width is nearest the asked passband (0: the normal one).
std::uint8_t filter_for(Mode mode, long passband) {
    const FilterWidths& w = widths_of(mode);
    if (passband == 0) return w.normal;
    // Starts at FIL1 and moves only to a strictly nearer width, so a tie keeps the lower filter:
    // USB at 2700 Hz is 300 from both FIL1 and FIL2 and gets FIL1.
    std::uint8_t best = 1;
    for (std::uint8_t f = 2; f <= 3; ++f)
        if (std::labs(w.hz[f - 1] - passband) < std::labs(w.hz[best - 1] - passband)) best = f;
    return best;
}

// One name clients may send or receive; data marks the packet variant of the base mode.
struct ModeName {
    std::string_view name;
    Mode mode;
    bool data;
};
// Answers use the first name of a mode; "-D" forms are accepted for the data modes.
constexpr std::array<ModeName, 13> kModeNames{{
    {"LSB", Mode::Lsb, false},
    {"USB", Mode::Usb, false},
    {"CW", Mode::Cw, false},
    {"AM", Mode::Am, false},
    {"FM", Mode::Fm, false},
    {"PKTLSB", Mode::Lsb, true},
    {"PKTUSB", Mode::Usb, true},
    {"PKTAM", Mode::Am, true},
    {"PKTFM", Mode::Fm, true},
    {"LSB-D", Mode::Lsb, true},
    {"USB-D", Mode::Usb, true},
    {"AM-D", Mode::Am, true},
    {"FM-D", Mode::Fm, true},
}};

std::string_view mode_name(Mode mode, bool data) {
    // The radio has no data sub-mode in CW.
    if (mode == Mode::Cw) data = false;
    // The first match wins, so data USB is answered as PKTUSB and never as USB-D.
    for (const ModeName& m : kModeNames)
        if (m.mode == mode && m.data == data) return m.name;
    // Reached only for a mode absent from kModeNames.
    return "USB";
}

// Matching is exact and case-sensitive, so "usb" is refused.
const ModeName* find_mode(std::string_view name) {
    for (const ModeName& m : kModeNames)
        if (m.name == name) return &m;
    return nullptr;
}

// A meter reading turned into the unit clients expect, by the radio's calibration points.
struct CalPoint {
    double reading;
    double value;
};
// Linear interpolation between neighbouring points, extrapolating along the last segment past its
// end. With kSwrCal a reading of 64 lies between 48 and 80 and gives 1.5 + 16 × 0.5 / 32 = 1.75.
double calibrate(std::span<const CalPoint> table, std::uint8_t reading) {
    // The table needs at least two points; the loop stops at the first point not below the
    // reading, or at the last segment.
    std::size_t i = 1;
    while (i + 1 < table.size() && reading > table[i].reading) ++i;
    const CalPoint& a = table[i - 1];
    const CalPoint& b = table[i];
    return a.value + (reading - a.reading) * (b.value - a.value) / (b.reading - a.reading);
}
constexpr std::array<CalPoint, 3> kStrengthCal{{{0, -54}, {120, 0}, {241, 60}}};
// The transmit power meter as a fraction of full power.
constexpr std::array<CalPoint, 3> kPowerCal{{{0, 0}, {143, 0.5}, {213, 1.0}}};
constexpr std::array<CalPoint, 4> kSwrCal{{{0, 1.0}, {48, 1.5}, {80, 2.0}, {120, 3.0}}};
constexpr std::array<CalPoint, 2> kAlcCal{{{0, 0}, {120, 1.0}}};
constexpr std::array<CalPoint, 3> kCompCal{{{0, 0}, {130, 15}, {241, 30}}};
// RFPOWER_METER_WATTS scales the power fraction by this, so a reading of 213 gives 1.0 × 100 = 100
// W.
constexpr double kFullPowerWatts = 100.0;

// printf's %f gives six decimals, the form clients read: 0.5 becomes "0.500000".
std::string float_text(double value) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%f", value);
    return buffer;
}

// Maps the panel's 0-255 to 0-1: 128 becomes "0.501961".
std::string level_fraction(std::uint8_t level) {
    return float_text(level / 255.0);
}

// Hamlib's AGC values: 2 FAST, 5 MEDIUM, 3 SLOW.
constexpr std::array<std::pair<std::uint8_t, int>, 3> kAgcValues{{{1, 2}, {2, 5}, {3, 3}}};

// One level clients can read; settable names the panel control a set writes, and is none for the
// meters, which are read only. read formats the snapshot's value as reply text.
struct LevelEntry {
    std::string_view name;
    bool integer; // the client writes and reads it as a whole number
    std::optional<CatLevel> settable;
    std::string (*read)(const RigSnapshot&);
};

// Looked up by exact name; "NR" here is the reduction level, while the "NR" in kFuncs is its
// on/off switch.
constexpr std::array<LevelEntry, 16> kLevels{{
    {"PREAMP", true, CatLevel::Preamp, [](const RigSnapshot& r) { return std::to_string(r.preamp); }},
    {"ATT", true, CatLevel::Attenuator,
     [](const RigSnapshot& r) { return std::string(r.attenuator ? "20" : "0"); }},
    {"AF", false, CatLevel::Af, [](const RigSnapshot& r) { return level_fraction(r.af_gain); }},
    {"RF", false, CatLevel::Rf, [](const RigSnapshot& r) { return level_fraction(r.rf_gain); }},
    {"SQL", false, CatLevel::Squelch, [](const RigSnapshot& r) { return level_fraction(r.squelch); }},
    {"NR", false, CatLevel::NrLevel,
     [](const RigSnapshot& r) { return level_fraction(r.noise_reduction_level); }},
    {"RFPOWER", false, CatLevel::RfPower, [](const RigSnapshot& r) { return level_fraction(r.rf_power); }},
    {"MICGAIN", false, CatLevel::MicGain, [](const RigSnapshot& r) { return level_fraction(r.mic_gain); }},
    {"COMP", false, CatLevel::Comp, [](const RigSnapshot& r) { return level_fraction(r.comp_level); }},
    {"AGC", true, CatLevel::Agc,
     [](const RigSnapshot& r) {
         // A panel AGC setting not in kAgcValues reads as 0.
         for (const auto& [ours, theirs] : kAgcValues)
             if (ours == r.agc) return std::to_string(theirs);
         return std::string("0");
     }},
    {"STRENGTH", true, std::nullopt,
     [](const RigSnapshot& r) { return std::to_string(strength_db(r.meter_s)); }},
    {"SWR", false, std::nullopt,
     [](const RigSnapshot& r) { return float_text(calibrate(kSwrCal, r.meter_swr)); }},
    {"ALC", false, std::nullopt,
     [](const RigSnapshot& r) { return float_text(calibrate(kAlcCal, r.meter_alc)); }},
    {"RFPOWER_METER", false, std::nullopt,
     [](const RigSnapshot& r) { return float_text(calibrate(kPowerCal, r.meter_po)); }},
    {"RFPOWER_METER_WATTS", false, std::nullopt,
     [](const RigSnapshot& r) { return float_text(calibrate(kPowerCal, r.meter_po) * kFullPowerWatts); }},
    {"COMP_METER", false, std::nullopt,
     [](const RigSnapshot& r) { return float_text(calibrate(kCompCal, r.meter_comp)); }},
}};

// Announced by the level mask (the 4.7 client reads it at open) but not held by the panel.
constexpr std::string_view kUnheldLevel = "KEYSPD";

// One function clients switch on or off; read is null exactly where func is none, so callers check
// func before calling read.
struct FuncEntry {
    std::string_view name;
    std::optional<CatFunc> func; // none: known to clients, not switched by the panel
    bool (*read)(const RigSnapshot&);
};
constexpr std::array<FuncEntry, 4> kFuncs{{
    {"NB", CatFunc::NoiseBlanker, [](const RigSnapshot& r) { return r.noise_blanker; }},
    {"NR", CatFunc::NoiseReduction, [](const RigSnapshot& r) { return r.noise_reduction; }},
    {"TUNER", CatFunc::Tuner, [](const RigSnapshot& r) { return r.tuner; }},
    {"COMP", std::nullopt, nullptr},
}};

// ---- Parsing ----

std::optional<std::uint64_t> parse_frequency(std::string_view text) {
    // Accepts the fractional Hz form clients send; any leftover character or a value outside the
    // radio's range refuses the whole argument.
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc{} || end != text.data() + text.size() || !std::isfinite(value))
        return std::nullopt;
    const double hz = std::round(value);
    if (hz < static_cast<double>(kMinFrequency) || hz > static_cast<double>(kMaxFrequency))
        return std::nullopt;
    return static_cast<std::uint64_t>(hz);
}

std::optional<long> parse_integer(std::string_view text) {
    // '+' is stripped because from_chars refuses it; a lone "+" then fails as empty.
    if (text.starts_with('+')) text.remove_prefix(1);
    long value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc{} || end != text.data() + text.size()) return std::nullopt;
    return value;
}

std::optional<double> parse_number(std::string_view text) {
    // Same '+' handling as parse_integer, with non-finite values refused too.
    if (text.starts_with('+')) text.remove_prefix(1);
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc{} || end != text.data() + text.size() || !std::isfinite(value))
        return std::nullopt;
    return value;
}

enum class VfoToken { A, B, Current, Tx };

std::optional<VfoToken> parse_vfo(std::string_view text) {
    if (text == "VFOA" || text == "Main") return VfoToken::A;
    if (text == "VFOB" || text == "Sub") return VfoToken::B;
    if (text == "currVFO" || text == "VFO" || text == "RX") return VfoToken::Current;
    if (text == "TX") return VfoToken::Tx;
    return std::nullopt;
}

// The VFO that is not active: 0 gives 1, any other index gives 0.
std::uint8_t other_vfo(const RigSnapshot& rig) {
    return rig.active_vfo == 0 ? 1 : 0;
}

// TX names the other VFO while split is on, since that one transmits, and the active VFO
// otherwise; Current follows the active VFO.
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
    // Reached only for a value outside the enum.
    return rig.active_vfo;
}

// Any index other than 0 is named VFOB.
std::string_view vfo_name(std::uint8_t vfo) {
    return vfo == 0 ? "VFOA" : "VFOB";
}

// ---- Replies ----

struct Request {
    bool extended = false;
    // Follows the header and each labelled value in the extended form.
    char separator = '\n';
    std::string header;                 // "get_freq: VFOA", for the extended form
    std::uint8_t vfo = 0;               // the VFO the command names, or the active one
    std::vector<std::string_view> args; // after the VFO token
};

struct Labelled {
    std::string_view label;
    std::string value;
};

// Plain form gives each value on its own line with no result code. Extended form gives the header,
// then each "label: value" followed by the separator, then RPRT 0: ";get_freq" at 7074000 Hz gives
// "get_freq:;Frequency: 7074000;RPRT 0\n".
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
    // The closing code always ends in a newline, whatever the separator.
    out.reply += "RPRT 0\n";
    return out;
}

std::string rprt(int code) {
    return "RPRT " + std::to_string(code) + "\n";
}

// The extended form repeats the header so the client can match the failure to its command.
CatOutcome error(const Request& req, int code) {
    CatOutcome out;
    out.reply = req.extended ? req.header + req.separator + rprt(code) : rprt(code);
    return out;
}

// The reply holds no result code yet: finish_set appends the code chosen by whoever applies value.
CatOutcome set(const Request& req, CatSet value) {
    CatOutcome out;
    if (req.extended) out.reply = req.header + req.separator;
    out.set = std::move(value);
    return out;
}

// ---- Commands ----

CatOutcome get_freq(const Request& req, const RigSnapshot& rig) {
    // The VFO is the one the command named, or the active one when no token was given.
    if (!req.args.empty()) return error(req, kCatInvalid);
    return values(req, {{"Frequency", std::to_string(rig.vfo[req.vfo].hz)}});
}

CatOutcome set_freq_of(const Request& req, std::uint8_t vfo) {
    // Exactly one argument; parse_frequency also refuses values outside the radio's range.
    if (req.args.size() != 1) return error(req, kCatInvalid);
    const auto hz = parse_frequency(req.args[0]);
    if (!hz) return error(req, kCatInvalid);
    return set(req, catset::Frequency{vfo, *hz});
}

// Reports the VFO's mode name, data variant included, and its current filter's width as the
// passband.
CatOutcome mode_of(const Request& req, const RigSnapshot& rig, std::uint8_t vfo, std::string_view mode_label,
                   std::string_view passband_label) {
    if (!req.args.empty()) return error(req, kCatInvalid);
    const VfoSnapshot& v = rig.vfo[vfo];
    return values(req, {{mode_label, std::string(mode_name(v.mode, v.data))},
                        {passband_label, std::to_string(passband_hz(v.mode, v.filter))}});
}

CatOutcome set_mode_of(const Request& req, const RigSnapshot& rig, std::uint8_t vfo) {
    // A mode name and an optional passband: 0 picks the mode's normal filter and a positive width
    // the nearest filter. For "CW 600" the widths are 1200, 500 and 250, so FIL2 is chosen;
    // passbands below -1 are refused.
    if (req.args.empty() || req.args.size() > 2) return error(req, kCatInvalid);
    const ModeName* mode = find_mode(req.args[0]);
    if (!mode) return error(req, kCatInvalid);
    std::optional<std::uint8_t> filter;
    if (req.args.size() == 2) {
        const auto passband = parse_integer(req.args[1]);
        if (!passband || *passband < -1) return error(req, kCatInvalid);
        // -1 leaves filter empty, so the ModeSet asks for no filter change.
        if (*passband != -1) filter = filter_for(mode->mode, *passband);
    }
    (void)rig;
    return set(req, catset::ModeSet{vfo, mode->mode, mode->data, filter});
}

CatOutcome get_mode(const Request& req, const RigSnapshot& rig) {
    return mode_of(req, rig, req.vfo, "Mode", "Passband");
}
CatOutcome set_mode(const Request& req, const RigSnapshot& rig) {
    return set_mode_of(req, rig, req.vfo);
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
    return set_mode_of(req, rig, other_vfo(rig));
}

CatOutcome get_vfo(const Request& req, const RigSnapshot& rig) {
    if (!req.args.empty()) return error(req, kCatInvalid);
    return values(req, {{"VFO", std::string(vfo_name(rig.active_vfo))}});
}

CatOutcome set_vfo(const Request& req, const RigSnapshot& rig) {
    // TX and Current resolve against the snapshot at the time of the command, not when the set is
    // applied.
    if (req.args.size() != 1) return error(req, kCatInvalid);
    const auto token = parse_vfo(req.args[0]);
    if (!token) return error(req, kCatInvalid);
    return set(req, catset::Vfo{resolve(*token, rig)});
}

CatOutcome get_split(const Request& req, const RigSnapshot& rig) {
    if (!req.args.empty()) return error(req, kCatInvalid);
    // With split off the transmitting VFO is the active one, the same rule resolve applies to TX.
    const std::uint8_t tx = rig.split ? other_vfo(rig) : rig.active_vfo;
    return values(req, {{"Split", rig.split ? "1" : "0"}, {"TX VFO", std::string(vfo_name(tx))}});
}

CatOutcome set_split(const Request& req, const RigSnapshot&) {
    // Takes 0 or 1, optionally followed by a token that must be a VFO name.
    if (req.args.empty() || req.args.size() > 2) return error(req, kCatInvalid);
    const auto on = parse_integer(req.args[0]);
    if (!on || (*on != 0 && *on != 1)) return error(req, kCatInvalid);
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
    // All three transmit forms become the same on request.
    return set(req, catset::Ptt{*value != 0});
}

const LevelEntry* find_level(std::string_view name) {
    for (const LevelEntry& level : kLevels)
        if (level.name == name) return &level;
    return nullptr;
}

CatOutcome get_level(const Request& req, const RigSnapshot& rig) {
    if (req.args.size() != 1) return error(req, kCatInvalid);
    // KEYSPD is checked before the table so clients get not-implemented rather than invalid.
    if (req.args[0] == kUnheldLevel) return error(req, kCatNotImplemented);
    const LevelEntry* level = find_level(req.args[0]);
    if (!level) return error(req, kCatInvalid);
    return values(req, {{"Level Value", level->read(rig)}});
}

// The client's value as the panel's: fractions 0-1 as 0-255, PREAMP 0/1/2, ATT 0/20, AGC by its values.
std::optional<std::uint8_t> level_value(CatLevel level, double value) {
    // whole matters only for PREAMP; ATT and AGC compare exactly, so 20.0 matches but 20.5 does
    // not.
    const bool whole = value == std::floor(value);
    switch (level) {
    case CatLevel::Preamp:
        if (!whole || value < 0 || value > 2) return std::nullopt;
        return static_cast<std::uint8_t>(value);
    case CatLevel::Attenuator:
        if (value != 0 && value != 20) return std::nullopt;
        return static_cast<std::uint8_t>(value != 0);
    case CatLevel::Agc:
        for (const auto& [ours, theirs] : kAgcValues)
            if (value == theirs) return ours;
        return std::nullopt;
    default:
        // The negated test refuses anything outside 0-1; 0.5 becomes lround(127.5) = 128 and 1.0
        // becomes 255.
        if (!(value >= 0.0 && value <= 1.0)) return std::nullopt;
        return static_cast<std::uint8_t>(std::lround(value * 255.0));
    }
}

CatOutcome set_level(const Request& req, const RigSnapshot&) {
    if (req.args.size() != 2) return error(req, kCatInvalid);
    if (req.args[0] == kUnheldLevel) return error(req, kCatNotImplemented);
    const LevelEntry* level = find_level(req.args[0]);
    if (!level) return error(req, kCatInvalid);
    if (!level->settable) return error(req, kCatInvalid); // a meter
    // parse_number accepts fractions such as "0.5", which level_value then checks per level.
    const auto number = parse_number(req.args[1]);
    if (!number) return error(req, kCatInvalid);
    const auto value = level_value(*level->settable, *number);
    if (!value) return error(req, kCatInvalid);
    return set(req, catset::Level{*level->settable, *value});
}

const FuncEntry* find_func(std::string_view name) {
    for (const FuncEntry& func : kFuncs)
        if (func.name == name) return &func;
    return nullptr;
}

CatOutcome get_func(const Request& req, const RigSnapshot& rig) {
    if (req.args.size() != 1) return error(req, kCatInvalid);
    const FuncEntry* func = find_func(req.args[0]);
    if (!func) return error(req, kCatInvalid);
    // COMP is known but not switched here, so it gets not-implemented, while an unknown name gets
    // invalid.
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
    return values(req, {{"Power Status", "1"}});
}

CatOutcome get_lock_mode(const Request& req, const RigSnapshot&) {
    // Clients from 4.6 read the value and an RPRT line, even in the plain form.
    CatOutcome out = values(req, {{"Locked", "0"}});
    if (!req.extended) out.reply += rprt(kCatOk);
    return out;
}

CatOutcome chk_vfo(const Request& req, const RigSnapshot&) {
    CatOutcome out;
    // Answers with neither the header nor the RPRT line that other extended replies carry.
    out.reply = req.extended ? "ChkVFO: 1\n" : "1\n";
    return out;
}

CatOutcome dump_state(const Request&, const RigSnapshot&) {
    CatOutcome out;
    // The fixed capability block is sent unchanged in plain and extended form alike.
    out.reply = kDumpState;
    return out;
}

CatOutcome quit(const Request&, const RigSnapshot&) {
    CatOutcome out;
    out.reply = rprt(kCatOk);
    // quit is the only command that sets close.
    out.close = true;
    return out;
}

struct Command {
    char short_name; // 0: long form only
    std::string_view long_name;
    bool takes_vfo;   // carries a VFO token in VFO mode
    bool needs_radio; // answered RPRT -11 while no radio is connected
    CatOutcome (*run)(const Request&, const RigSnapshot&);
};

// 'q' and 'Q' share one handler; the entries with short_name 0 are reached only through the
// backslash form.
constexpr std::array<Command, 24> kCommands{{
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
}};

// Short names match only a one-character word, case-sensitively, so 'f' reads and 'F' sets; a long
// name must match whole, and for "quit" the first entry is found.
const Command* find_command(std::string_view name, bool long_form) {
    for (const Command& c : kCommands) {
        if (long_form ? c.long_name == name
                      : (c.short_name != 0 && name.size() == 1 && name[0] == c.short_name))
            return &c;
    }
    return nullptr;
}

// Runs of spaces and tabs separate words and never produce an empty one.
std::vector<std::string_view> split_words(std::string_view text) {
    std::vector<std::string_view> words;
    std::size_t at = 0;
    while (at < text.size()) {
        while (at < text.size() && (text[at] == ' ' || text[at] == '\t')) ++at;
        const std::size_t start = at;
        while (at < text.size() && text[at] != ' ' && text[at] != '\t') ++at;
        if (at > start) words.push_back(text.substr(start, at - start));
    }
    return words;
}

} // namespace

// Filter numbers outside 1-3 are clamped, so 0 reads as FIL1's width and 7 as FIL3's.
int passband_hz(Mode mode, std::uint8_t filter) {
    const FilterWidths& w = widths_of(mode);
    return w.hz[std::clamp<std::uint8_t>(filter, 1, 3) - 1];
}

// A meter reading of 60 gives -54 + 60 × 54 / 120 = -27; readings above 241 extrapolate past 60.
int strength_db(std::uint8_t meter_s) {
    return static_cast<int>(std::lround(calibrate(kStrengthCal, meter_s)));
}

bool is_protocol_text(std::string_view line) {
    return std::none_of(line.begin(), line.end(), [](char c) {
        const auto b = static_cast<unsigned char>(c);
        return (b < 0x20 && b != '\t') || b >= 0x7f;
    });
}

CatOutcome respond(std::string_view line, const RigSnapshot& rig) {
    // A trailing CR from clients ending lines with CRLF is dropped before the text check, which
    // would refuse it.
    if (line.ends_with('\r')) line.remove_suffix(1);
    // Never echoed into an extended reply, where it could forge lines.
    if (!is_protocol_text(line)) return {rprt(kCatInvalid), std::nullopt, false};
    Request req;
    // Same prefix rules as parse_line: '+' gives newline-separated items, the other three separate
    // items with themselves.
    if (!line.empty() && (line[0] == '+' || line[0] == ';' || line[0] == '|' || line[0] == ',')) {
        req.extended = true;
        req.separator = line[0] == '+' ? '\n' : line[0];
        line.remove_prefix(1);
    }
    std::vector<std::string_view> words = split_words(line);
    // An empty or blank line gives an empty outcome, which has no reply text.
    if (words.empty()) return {};

    // "\get_freq VFOA" or "f VFOA".
    std::string_view name = words[0];
    const bool long_form = name.starts_with('\\');
    if (long_form) name.remove_prefix(1);
    std::vector<std::string_view> args(words.begin() + 1, words.end());
    const Command* command = find_command(name, long_form);
    // Unknown commands are refused before the header exists, so the reply is in plain form even
    // when a prefix was sent.
    if (!command) return {rprt(kCatNotImplemented), std::nullopt, false};

    // The header uses the long name and echoes every argument as typed, VFO token included, even
    // for a short command: "f VFOB" gives "get_freq: VFOB".
    req.header = std::string(command->long_name) + ":";
    for (std::string_view arg : args) {
        req.header += ' ';
        req.header += arg;
    }
    // In VFO mode the token comes first; it may be left out, as rigctl typed by hand does.
    req.vfo = rig.active_vfo;
    // A first argument that is not a VFO name stays an argument, so "F 14074000" sets the active
    // VFO.
    if (command->takes_vfo && !args.empty()) {
        if (const auto token = parse_vfo(args[0])) {
            req.vfo = resolve(*token, rig);
            args.erase(args.begin());
        }
    }
    req.args = std::move(args);
    // Checked after the header is built so the error still echoes the command; quit, chk_vfo,
    // dump_state and get_lock_mode answer without a radio.
    if (command->needs_radio && !rig.connected) return error(req, kCatNotAvailable);
    return command->run(req, rig);
}

// Completes a set's reply; in extended form the code follows the header and separator that set
// wrote.
std::string finish_set(const CatOutcome& outcome, int code) {
    return outcome.reply + rprt(code);
}

} // namespace kestrane
