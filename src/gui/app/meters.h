// The meters of the "MÉTROLOGIE" card: raw readings 0-255 turned into 24 lit
// segments and a value text. The arithmetic is single-precision, rounding halves
// away from zero, to match what operators read on the radio's own display.
#pragma once

#include "colour.h"

#include <array>
#include <cstdint>
#include <string>

namespace kestrane {

enum class MeterKind { S, Po, Swr, Alc, Comp };

struct MeterSpec {
    MeterKind kind;
    const char* label;
    std::uint8_t full_scale; // the reading that lights all segments
    Colour text_colour;      // unused for the S-meter, whose text follows the reading
};

inline constexpr int kMeterSegments = 24;

// The S-meter first, then the four transmit meters in display order.
inline constexpr std::array<MeterSpec, 5> kMeters{{
    {MeterKind::S, "Indicateur Signal (S-Meter / RX)", 241, {0, 230, 118}},
    {MeterKind::Po, "Puissance Émission (PO)", 213, {255, 110, 64}},
    {MeterKind::Swr, "Rapport d'Ondes Stationnaires (SWR)", 120, {245, 0, 87}},
    {MeterKind::Alc, "Contrôle ALC", 120, {41, 182, 246}},
    {MeterKind::Comp, "Taux de Compression (COMP)", 210, {255, 235, 59}},
}};

const MeterSpec& meter_spec(MeterKind kind);

std::string meter_text(MeterKind kind, std::uint8_t reading);
int lit_segments(std::uint8_t full_scale, std::uint8_t reading);
// Green at rest, gold at half scale, red at full scale.
Colour s_meter_text_colour(std::uint8_t reading);
// The colour of a segment is fixed by its position, lit or not.
Colour segment_colour(int index, bool lit);
Colour meter_text_colour(const MeterSpec& meter, std::uint8_t reading);

} // namespace kestrane
