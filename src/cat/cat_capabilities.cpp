#include "cat_capabilities.h"

#include "cat_protocol.h"
#include "cat_values.h"
#include "radio/filter_widths.h"

#include <cstdio>

namespace kestrane::cat {
namespace {

std::string hex(std::uint64_t bits) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "0x%llx", static_cast<unsigned long long>(bits));
    return buffer;
}

// The modes `M` accepts whose passbands a filter family gives.
std::uint64_t modes_of(radio::FilterFamily family) {
    std::uint64_t bits = 0;
    for (const ModeName& m : kModeNames)
        if (radio::filter_family(static_cast<std::uint8_t>(m.mode), m.data) == family) bits |= m.bit;
    return bits;
}

// Per family, its normal width first (the one a client takes for "normal"),
// then the others; families no announced mode uses are left out.
std::string filter_lines() {
    std::string lines;
    for (const radio::FilterFamilyWidths& w : radio::kFilterWidths) {
        const std::uint64_t modes = modes_of(w.family);
        if (modes == 0) continue;
        const std::string prefix = hex(modes) + " ";
        lines += prefix + std::to_string(w.factory_hz[w.normal - 1]) + "\n";
        for (std::uint8_t f = 1; f <= 3; ++f)
            if (f != w.normal) lines += prefix + std::to_string(w.factory_hz[f - 1]) + "\n";
    }
    return lines + "0 0\n";
}

std::string range_line(std::uint64_t low, std::uint64_t high, std::uint64_t modes, const char* power) {
    char buffer[128];
    std::snprintf(buffer, sizeof buffer, "%llu.000000 %llu.000000 %s %s 0x3 0x1\n",
                  static_cast<unsigned long long>(low), static_cast<unsigned long long>(high),
                  hex(modes).c_str(), power);
    return buffer;
}

// The IC-7300 transmits from 160 m to 6 m, at 2 to 100 W.
constexpr std::uint64_t kTxLow = 1800000;
constexpr std::uint64_t kTxHigh = 54000000;

std::string build() {
    const std::uint64_t modes = announced_modes();
    std::string text = "1\n"    // protocol version: a key=value section follows
                       "3073\n" // the IC-7300's model number
                       "0\n";   // ITU region
    text += range_line(kMinFrequency, kMaxFrequency, modes, "-1 -1");
    text += "0 0 0 0 0 0 0\n";
    text += range_line(kTxLow, kTxHigh, modes, "2000 100000");
    text += "0 0 0 0 0 0 0\n";
    text += hex(modes) + " 1\n0 0\n"; // tuning steps: 1 Hz in every mode
    text += filter_lines();
    text += "9999\n" // max RIT
            "9999\n" // max XIT
            "0\n"    // max IF shift
            "0\n"    // announces
            "1 2 \n" // preamplifiers
            "20 \n"; // attenuators
    text += hex(switched_funcs()) + "\n" + hex(switched_funcs()) + "\n";
    text += hex(readable_levels()) + "\n" + hex(settable_levels()) + "\n";
    text += "0x0\n0x0\n"; // parameters
    // VFO mode with both VFOs targetable: clients never swap the radio's VFOs to reach one.
    text += "vfo_ops=0x801\n"
            "ptt_type=0x1\n"
            "targetable_vfo=0x3\n"
            "has_set_vfo=1\n"
            "has_get_vfo=1\n"
            "has_set_freq=1\n"
            "has_get_freq=1\n"
            "timeout=1000\n"
            "rig_model=3073\n"
            "done\n";
    return text;
}

} // namespace

std::uint64_t announced_modes() {
    std::uint64_t bits = 0;
    for (const ModeName& m : kModeNames) bits |= m.bit;
    return bits;
}

std::uint64_t readable_levels() {
    std::uint64_t bits = 0;
    for (const LevelEntry& l : kLevels) bits |= l.bit;
    return bits;
}

std::uint64_t settable_levels() {
    std::uint64_t bits = 0;
    for (const LevelEntry& l : kLevels)
        if (l.settable) bits |= l.bit;
    return bits;
}

std::uint64_t switched_funcs() {
    std::uint64_t bits = 0;
    for (const FuncEntry& f : kFuncs)
        if (f.func) bits |= f.bit;
    return bits;
}

const std::string& dump_state_text() {
    static const std::string text = build();
    return text;
}

} // namespace kestrane::cat
