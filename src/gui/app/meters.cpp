/*
 * Turns raw 0–255 meter readings into a value text, a count of lit segments and colours.
 * meter_text picks one formula per MeterKind. lit_segments scales a reading against a spec's
 * full_scale. The S-meter's text colour follows its reading, while the other meters use their
 * spec's colour. Segment colours depend only on the segment's position.
 */
#include "meters.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace kestrane {

namespace {

// Maps a PO reading of 213 to 100 W.
constexpr float kPoFactor = 0.46948355f; // 100 / 213 in single precision

std::string capped(float value, int cap, const char* unit) {
    // std::round sends halves away from zero before the cap. For example, PO 255 gives 119.7,
    // rounds to 120 and is capped at "100W".
    const int rounded = std::min(static_cast<int>(std::round(value)), cap);
    return std::to_string(rounded) + unit;
}

// Clamped before the cast so that out-of-range floats never reach the integer conversion.
std::uint8_t channel(float value) {
    return static_cast<std::uint8_t>(std::clamp(value, 0.0f, 255.0f));
}

} // namespace

const MeterSpec& meter_spec(MeterKind kind) {
    for (const MeterSpec& meter : kMeters)
        if (meter.kind == kind) return meter;
    // Reached only for a kind missing from kMeters; all five kinds are listed there.
    return kMeters[0];
}

std::string meter_text(MeterKind kind, std::uint8_t v) {
    switch (kind) {
    case MeterKind::S:
        if (v <= 12) return "S0";
        // S-units step every 13 counts: 65 gives "S5" and 119 gives "S9".
        if (v <= 119) return std::string(1, 'S').append(std::to_string(v / 13));
        // Above S9, each 2 counts is 1 dB: 140 gives "S9 +10dB" and 255 gives "S9 +67dB".
        return std::string("S9 +").append(std::to_string((v - 120) / 2)).append("dB");
    case MeterKind::Po:
        return capped(static_cast<float>(v) * kPoFactor, 100, "W");
    case MeterKind::Swr: {
        if (v == 0) return "1.0";
        if (v >= 121) return ">3.0";
        // SWR rises linearly from 1.0 at 0 to 3.0 at 120: a reading of 60 gives "2.0".
        const float swr = 1.0f + 2.0f * static_cast<float>(v) / 120.0f;
        char text[16];
        std::snprintf(text, sizeof text, "%.1f", static_cast<double>(swr));
        return text;
    }
    case MeterKind::Alc:
        return capped(static_cast<float>(v) / 120.0f * 100.0f, 100, "%");
    case MeterKind::Comp:
        // A reading of 210 gives 25.5, which rounds to 26 and is capped at "25dB".
        return capped(static_cast<float>(v) / 210.0f * 25.5f, 25, "dB");
    }
    return {};
}

int lit_segments(std::uint8_t full_scale, std::uint8_t reading) {
    // Avoids a division by zero: with no scale, any reading lights every segment.
    if (full_scale == 0) return reading > 0 ? kMeterSegments : 0;
    const float fraction =
        std::clamp(static_cast<float>(reading) / static_cast<float>(full_scale), 0.0f, 1.0f);
    // For example, SWR (full scale 120) reading 60 gives 0.5 × 24 = 12 segments.
    return static_cast<int>(std::round(fraction * static_cast<float>(kMeterSegments)));
}

Colour s_meter_text_colour(std::uint8_t reading) {
    // Fades from (0,230,118) at rest, to gold (255,215,0) at f 0.5, to (255,0,40) at 241 and
    // above.
    const float f = std::min(static_cast<float>(reading) / 241.0f, 1.0f);
    if (f < 0.5f) {
        const float t = 2.0f * f;
        return {channel(255.0f * t), channel(230.0f - 15.0f * t), channel(118.0f * (1.0f - t))};
    }
    const float t = 2.0f * (f - 0.5f);
    return {255, channel(215.0f * (1.0f - t)), channel(40.0f * t)};
}

Colour segment_colour(int index, bool lit) {
    // Indices 0–13 are green, 14–19 gold and 20–23 red.
    if (index < 14) return lit ? Colour{0, 230, 118} : Colour{10, 45, 25};
    if (index < 20) return lit ? Colour{255, 215, 0} : Colour{55, 45, 10};
    return lit ? Colour{255, 40, 40} : Colour{55, 15, 15};
}

Colour meter_text_colour(const MeterSpec& meter, std::uint8_t reading) {
    return meter.kind == MeterKind::S ? s_meter_text_colour(reading) : meter.text_colour;
}

} // namespace kestrane
