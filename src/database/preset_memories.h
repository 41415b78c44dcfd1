// The memories written into an empty memories table, in order.
#pragma once

#include "radio/mode.h"

#include <array>
#include <cstdint>
#include <string_view>

namespace kestrane {

// seed_presets stores these exact texts, and the listing sorts on the stored bytes. The leading
// non-ASCII symbols, not the words after them, therefore decide the order of the categories.
inline constexpr std::string_view kCategoryEmergency = "\U0001F534 URGENCE & SÉCURITÉ HF";
inline constexpr std::string_view kCategoryTimeSignals = "\u23F0 SIGNAUX HORAIRES";
// The airplane sign is followed by the emoji variation selector.
inline constexpr std::string_view kCategoryAviation = "\u2708\uFE0F AVIATION & VOLMET";
inline constexpr std::string_view kCategoryBroadcast = "\U0001F4FB RADIODIFFUSION (SWL)";

// Holds the four preset category texts, in the order their presets appear in kPresetMemories.
inline constexpr std::array<std::string_view, 4> kPresetCategories = {
    kCategoryEmergency, kCategoryTimeSignals, kCategoryAviation, kCategoryBroadcast};

// Holds only what differs between presets; seed_presets supplies the DATA flag and the filter
// itself.
struct PresetMemory {
    // Each value is one of the category constants above.
    std::string_view category;
    std::string_view name;
    // Bound unchanged into the frequency column. Every value here is below the signed 64-bit
    // limit, so the int64 cast in seed_presets keeps it exact.
    std::uint64_t frequency;
    // Stored as its text through mode_text.
    Mode mode;
    // Only 0 and 1 occur in the table, and the emergency entries are the ones with 1.
    std::uint8_t preamp;
};

// All presets have the DATA flag off and filter 1.
inline constexpr std::array<PresetMemory, 23> kPresetMemories = {{
    {kCategoryEmergency, "Détresse Marine (Fréq d'appel mondiale)", 2182000, Mode::Usb, 1},
    {kCategoryEmergency, "ASN / GMDSS d'urgence mondiale", 8414500, Mode::Usb, 1},
    {kCategoryEmergency, "Secours Inter-Marine National", 4125000, Mode::Usb, 1},
    {kCategoryTimeSignals, "WWV Colorado USA (Standard)", 10000000, Mode::Am, 0},
    {kCategoryTimeSignals, "WWV Colorado USA (Alternatif)", 5000000, Mode::Am, 0},
    {kCategoryTimeSignals, "WWV Colorado USA (DX)", 15000000, Mode::Am, 0},
    {kCategoryTimeSignals, "CHU Canada (Heure Française HF)", 7850000, Mode::Am, 0},
    {kCategoryTimeSignals, "CHU Canada (Standard)", 3330000, Mode::Am, 0},
    {kCategoryTimeSignals, "RWM Moscou Russie", 4996000, Mode::Am, 0},
    {kCategoryTimeSignals, "RWM Moscou Russie (DX)", 14996000, Mode::Am, 0},
    {kCategoryAviation, "Shannon Volmet Irlande (Météo Atlantique)", 5505000, Mode::Usb, 0},
    {kCategoryAviation, "Shannon Volmet (DX)", 8957000, Mode::Usb, 0},
    {kCategoryAviation, "RAF Militaire Volmet Royaume-Uni", 5450000, Mode::Usb, 0},
    {kCategoryAviation, "Gander Volmet Canada", 6604000, Mode::Usb, 0},
    {kCategoryAviation, "Aviation Civile Vol transatlantique", 3476000, Mode::Usb, 0},
    {kCategoryBroadcast, "Channel 292 Allemagne (Musique/DX)", 6070000, Mode::Am, 0},
    {kCategoryBroadcast, "Radio Caroline UK (Bateau Pirate)", 3985000, Mode::Am, 0},
    {kCategoryBroadcast, "Radio Taiwan International (FR)", 11995000, Mode::Am, 0},
    {kCategoryBroadcast, "Radio Chine Internationale (Europe)", 13645000, Mode::Am, 0},
    {kCategoryBroadcast, "RFI Afrique (Ondes courtes)", 15300000, Mode::Am, 0},
    {kCategoryBroadcast, "Radio Slovaquie Internationale", 6005000, Mode::Am, 0},
    {kCategoryBroadcast, "The Mighty KBC (Musique rétro/Ondes courtes)", 5960000, Mode::Am, 0},
    {kCategoryBroadcast, "Voice of America (Grandes ondes/SW)", 9900000, Mode::Am, 0},
}};

} // namespace kestrane
