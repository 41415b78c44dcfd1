/*
 * Translates between the radio's own values and the numbers and text rigctld clients use: mode
 * names, passbands and filter numbers, 0–1 fractions and byte levels, and raw meter bytes into
 * calibrated readings. The name lookups are linear searches of the constant tables kModeNames,
 * kAgcValues, kLevels and kFuncs, and each returns the first match. A meter reading runs through
 * calibrate(), which interpolates between the nearest two points of that meter's table.
 */
#include "cat_values.h"

#include "radio/filter_widths.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <span>

namespace kestrane::cat {
namespace {

radio::FilterFamily family_of(Mode mode, bool data) {
    // A mode and data pair with no filter family is treated as SSB.
    return radio::filter_family(static_cast<std::uint8_t>(mode), data).value_or(radio::FilterFamily::Ssb);
}

struct CalPoint {
    double reading;
    double value;
};
// Straight-line interpolation between the two points around the reading; the table needs at least
// two points. A reading past the last point is extended along the last segment and is not clamped.
// For example, strength 60 falls between {0,-54} and {120,0}, giving -54 + 60*54/120 = -27.
double calibrate(std::span<const CalPoint> table, std::uint8_t reading) {
    std::size_t i = 1;
    while (i + 1 < table.size() && reading > table[i].reading) ++i;
    const CalPoint& a = table[i - 1];
    const CalPoint& b = table[i];
    return a.value + (reading - a.reading) * (b.value - a.value) / (b.reading - a.reading);
}
constexpr std::array<CalPoint, 3> kStrengthCal{{{0, -54}, {120, 0}, {241, 60}}};
constexpr std::array<CalPoint, 3> kPowerCal{{{0, 0}, {143, 0.5}, {213, 1.0}}};
constexpr std::array<CalPoint, 4> kSwrCal{{{0, 1.0}, {48, 1.5}, {80, 2.0}, {120, 3.0}}};
constexpr std::array<CalPoint, 2> kAlcCal{{{0, 0}, {120, 1.0}}};
constexpr std::array<CalPoint, 3> kCompCal{{{0, 0}, {130, 15}, {241, 30}}};

} // namespace

std::string_view mode_name(Mode mode, bool data) {
    // The radio has no data sub-mode in CW.
    if (mode == Mode::Cw) data = false;
    for (const ModeName& m : kModeNames)
        if (m.mode == mode && m.data == data) return m.name;
    // Any pair missing from the table is named USB.
    return "USB";
}

const ModeName* find_mode(std::string_view name) {
    for (const ModeName& m : kModeNames)
        if (m.name == name) return &m;
    return nullptr;
}

int passband_hz(Mode mode, bool data, std::uint8_t filter) {
    return static_cast<int>(radio::factory_width(family_of(mode, data), filter));
}

std::uint8_t filter_for(Mode mode, bool data, long passband) {
    const radio::FilterFamilyWidths& w = radio::widths_of(family_of(mode, data));
    // Passband 0 asks for the family's normal filter.
    if (passband == 0) return w.normal;
    // Picks the filter, 1 to 3, whose factory width is nearest the passband. On a tie the strict
    // less-than keeps the lower number.
    std::uint8_t best = 1;
    for (std::uint8_t f = 2; f <= 3; ++f)
        if (std::labs(static_cast<long>(w.factory_hz[f - 1]) - passband) <
            std::labs(static_cast<long>(w.factory_hz[best - 1]) - passband))
            best = f;
    return best;
}

std::string float_text(double value) {
    char buffer[64];
    // "%f" always prints six decimals, so 0.5 becomes "0.500000".
    std::snprintf(buffer, sizeof buffer, "%f", value);
    return buffer;
}

std::optional<std::uint8_t> fraction_level(double value) {
    // The negated test also rejects NaN.
    if (!(value >= 0.0 && value <= 1.0)) return std::nullopt;
    // The product is truncated, so 0.5 gives 127. Read back, 127/255 is "0.498039" and not 0.5.
    return static_cast<std::uint8_t>(value * 255.0);
}

std::string level_fraction(std::uint8_t level) {
    return float_text(level / 255.0);
}

int strength_db(std::uint8_t meter_s) {
    return static_cast<int>(std::lround(calibrate(kStrengthCal, meter_s)));
}
double power_fraction(std::uint8_t meter_po) {
    return calibrate(kPowerCal, meter_po);
}
double swr_ratio(std::uint8_t meter_swr) {
    return calibrate(kSwrCal, meter_swr);
}
double alc_fraction(std::uint8_t meter_alc) {
    return calibrate(kAlcCal, meter_alc);
}
double comp_db(std::uint8_t meter_comp) {
    return calibrate(kCompCal, meter_comp);
}

std::string read_preamp(const RigSnapshot& r) {
    return std::to_string(r.preamp);
}
std::string read_attenuator(const RigSnapshot& r) {
    return r.attenuator ? "20" : "0";
}
std::string read_agc(const RigSnapshot& r) {
    for (const AgcValue& v : kAgcValues)
        if (v.ours == r.agc) return std::to_string(v.theirs);
    return "0";
}
std::string read_strength(const RigSnapshot& r) {
    // Keyed, the radio's S-meter reads nothing; the last receive reading is no answer.
    return std::to_string(strength_db(r.transmitting ? 0 : r.meter_s));
}

const LevelEntry* find_level(std::string_view name) {
    for (const LevelEntry& level : kLevels)
        if (level.name == name) return &level;
    return nullptr;
}

const FuncEntry* find_func(std::string_view name) {
    for (const FuncEntry& func : kFuncs)
        if (func.name == name) return &func;
    return nullptr;
}

std::optional<std::uint8_t> level_value(CatLevel level, double value) {
    const bool whole = value == std::floor(value);
    switch (level) {
    case CatLevel::Preamp:
        // NaN makes whole false, so it is refused here too.
        if (!whole || value < 0 || value > 2) return std::nullopt;
        return static_cast<std::uint8_t>(value);
    case CatLevel::Attenuator:
        if (value != 0 && value != 20) return std::nullopt;
        // Only 0 and 20 are accepted, and they are stored as off (0) and on (1). This matches
        // read_attenuator.
        return static_cast<std::uint8_t>(value != 0);
    case CatLevel::Agc:
        for (const AgcValue& v : kAgcValues)
            if (value == v.theirs) return v.ours;
        return std::nullopt;
    default:
        return fraction_level(value);
    }
}

} // namespace kestrane::cat
