/*
 * Simulates a radio's CI-V command handling on a byte stream. on_frame checks a received frame's
 * preamble, addressing and the power state, then dispatches the command byte through kSteps to a
 * step that reads or changes the RadioState held in Sim and returns a reply payload; frame_to
 * wraps that payload back to the sender. The front-panel calls tune, set_front_mode and
 * select_front_vfo change the same state and broadcast the change when transceive is on. Meter
 * readings draw from sim.rng unless sim.still is set, which makes them return range midpoints.
 * state_line prints the whole state as key=value pairs from four key tables, always in the same
 * order.
 */
#include "sim_radio.h"

#include "comm/civ_codec.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace kestrane::sim {

namespace {

// Frames must be sent to this address, and frame_to puts it as the source of every reply and
// broadcast.
constexpr std::uint8_t kRadio = civ::kRadioAddress;
// kOk is the whole payload of a reply that accepts a setting; kNg refuses, and is also sent for
// unknown commands and malformed data.
constexpr std::uint8_t kOk = 0xFB;
constexpr std::uint8_t kNg = 0xFA;
// The only byte besides 00 that command 11 accepts, and the byte it reads back when the attenuator
// is on.
constexpr std::uint8_t kAttOn = 0x20;

// The `state` key of each level, in the radio's level order.
constexpr std::array<const char*, kLevelCount> kLevelNames{{
    "af",       "rf",       "sql",       "nb_level", "nr_level",       "mic",
    "power",    "comp",     "monitor",   "usb_af",   "usb_mod",        "pbt_in",
    "pbt_out",  "cw_pitch", "key_speed", "notch",    "break_in_delay", "vox_gain",
    "anti_vox",
}};

// The one-byte receive functions of command 16, with the values the radio takes.
struct SwitchInfo {
    // The byte after 16 that selects this switch.
    std::uint8_t sub;
    // Member pointer into RadioState, so function_switch reads and writes every switch through one
    // code path.
    std::uint8_t RadioState::*field;
    // Inclusive bounds; a set outside them is refused, not clamped. For example agc takes 1..3, so
    // 16 12 00 gets kNg.
    std::uint8_t min;
    std::uint8_t max;
};
// Searched linearly by sub in function_switch; a sub not listed gets kNg.
constexpr std::array<SwitchInfo, 13> kSwitches{{
    {0x02, &RadioState::preamp, 0, 2},
    {0x12, &RadioState::agc, 1, 3},
    {0x22, &RadioState::nb, 0, 1},
    {0x40, &RadioState::nr, 0, 1},
    {0x41, &RadioState::anf, 0, 1},
    {0x42, &RadioState::tone, 0, 1},
    {0x43, &RadioState::tsql, 0, 1},
    {0x44, &RadioState::compressor, 0, 1},
    {0x45, &RadioState::monitor, 0, 1},
    {0x46, &RadioState::vox, 0, 1},
    {0x47, &RadioState::break_in, 0, 2},
    {0x48, &RadioState::mn, 0, 1},
    {0x50, &RadioState::lock, 0, 1},
}};

struct ModeName {
    std::uint8_t code;
    std::string_view name;
};
// Code 06 is absent, so known_mode refuses it and mode_name prints "?" for it.
constexpr std::array<ModeName, 8> kModes{{
    {0x00, "LSB"},
    {0x01, "USB"},
    {0x02, "AM"},
    {0x03, "CW"},
    {0x04, "RTTY"},
    {0x05, "FM"},
    {0x07, "CW-R"},
    {0x08, "RTTY-R"},
}};

// Each nibble must be a decimal digit: 0x59 passes, 0x5A fails. An empty span passes, because
// all_of is true on no elements.
bool valid_bcd(std::span<const std::uint8_t> bytes) {
    return std::all_of(bytes.begin(), bytes.end(),
                       [](std::uint8_t b) { return (b >> 4) <= 9 && (b & 0x0F) <= 9; });
}

// Requires exactly five BCD bytes. A frequency outside in_frequency_range is refused here, whereas
// tune clamps.
std::optional<std::uint64_t> parse_frequency(std::span<const std::uint8_t> bytes) {
    if (bytes.size() != 5 || !valid_bcd(bytes)) return std::nullopt;
    const std::uint64_t hz = *civ::decode_frequency(bytes.first<5>());
    if (!in_frequency_range(hz)) return std::nullopt;
    return hz;
}

bool known_mode(std::uint8_t code) {
    return std::any_of(kModes.begin(), kModes.end(), [code](const ModeName& m) { return m.code == code; });
}

// Layout: two preambles, destination, the radio as source, payload, end of message.
Bytes frame_to(std::uint8_t destination, const Bytes& payload) {
    Bytes frame{civ::kPreamble, civ::kPreamble, destination, kRadio};
    frame.insert(frame.end(), payload.begin(), payload.end());
    frame.push_back(civ::kEndOfMessage);
    return frame;
}

// Appends civ::encode_level(value) after head; used for level reads and meter readings.
Bytes with_level(Bytes head, std::uint8_t value) {
    const auto lvl = civ::encode_level(value);
    head.insert(head.end(), lvl.begin(), lvl.end());
    return head;
}

// Callers rely on s.active being 0 or 1.
Vfo& active_vfo(RadioState& s) {
    return s.vfo[s.active];
}

std::uint8_t flag(bool on) {
    return on ? 0x01 : 0x00;
}

// Mode and filter; with the data flag between them when the sim is asked to.
Bytes mode_payload(const Sim& sim, std::uint8_t command, const Vfo& v) {
    // Four bytes (command, mode, data flag, filter) with mode_with_data, otherwise three.
    if (sim.mode_with_data) return {command, v.mode, flag(v.data), v.filter};
    return {command, v.mode, v.filter};
}

// 25 and 26 name the selected VFO (00) or the other one (01).
Vfo* targeted_vfo(RadioState& s, std::uint8_t which) {
    // 00 is the active VFO and 01 the other (1 - active); anything else gives nullptr, which every
    // caller turns into kNg.
    if (which > 0x01) return nullptr;
    return &s.vfo[which == 0x00 ? s.active : 1 - s.active];
}

// Writes value as `bytes` BCD bytes, most significant pair first; byte i holds value / 100^i mod
// 100. For 1234 in two bytes: i=1 gives 12 -> 0x12, then i=0 gives 34 -> 0x34. Digits beyond
// 100^bytes are dropped.
Bytes bcd_digits_reply(Bytes head, unsigned value, std::size_t bytes) {
    // `i-- > 0` counts i from bytes-1 down to 0 without the unsigned index wrapping.
    for (std::size_t i = bytes; i-- > 0;) {
        unsigned part = value;
        for (std::size_t k = 0; k < i; ++k) part /= 100;
        part %= 100;
        head.push_back(static_cast<std::uint8_t>(((part / 10) << 4) | (part % 10)));
    }
    return head;
}

// One BCD byte 00..99 as a number.
std::optional<std::uint8_t> parse_bcd_byte(std::uint8_t b) {
    if ((b >> 4) > 9 || (b & 0x0F) > 9) return std::nullopt;
    return static_cast<std::uint8_t>((b >> 4) * 10 + (b & 0x0F));
}

// Two BCD level bytes 0000..0255; anything else is refused, not capped.
std::optional<std::uint8_t> parse_level(std::span<const std::uint8_t> bytes) {
    if (bytes.size() != 2 || !valid_bcd(bytes)) return std::nullopt;
    // First byte is the hundreds: 02 55 -> 255. A value above radio::kLevelTop (e.g. 02 56 if the
    // top is 255) is refused. Both dereferences rely on the valid_bcd check above.
    const unsigned value = *parse_bcd_byte(bytes[0]) * 100u + *parse_bcd_byte(bytes[1]);
    if (value > radio::kLevelTop) return std::nullopt;
    return static_cast<std::uint8_t>(value);
}

// The command byte followed by the encoded frequency; used by 03 reads, 25 reads and 00
// broadcasts.
Bytes frequency_payload(std::uint8_t command, std::uint64_t hz) {
    const auto f = civ::encode_frequency(hz);
    Bytes payload{command};
    payload.insert(payload.end(), f.begin(), f.end());
    return payload;
}

// With sim.still the midpoint is returned, so readings repeat; otherwise each call advances
// sim.rng.
double uniform(Sim& sim, double lo, double hi) {
    if (sim.still) return (lo + hi) / 2;
    return std::uniform_real_distribution<double>(lo, hi)(sim.rng);
}

// Clamps to the meter scale 0..241, then truncates toward zero.
std::uint8_t clamp_meter(double v) {
    return static_cast<std::uint8_t>(std::clamp(v, 0.0, 241.0));
}

// LSB, USB and AM, by the codes in kModes.
bool voice_mode(std::uint8_t mode) {
    return mode == 0x00 || mode == 0x01 || mode == 0x02;
}

// The S-meter reading without moving its walk, for the squelch.
double s_meter_now(const Sim& sim) {
    // Unlike meter 0x02 this never advances the s_meter walk, so squelch queries leave later
    // readings unchanged.
    const RadioState& s = sim.state;
    if (s.ptt) return 0;
    // Offsets: preamp off -12, preamp 2 +8, preamp 1 none; attenuator -40. RF gain 255 adds
    // nothing, 0 subtracts 85. With s_meter 70, preamp 1, no attenuator and RF 255 the reading is
    // 70.
    const double preamp = s.preamp == 0 ? -12.0 : (s.preamp == 2 ? 8.0 : 0.0);
    const double att = s.att ? -40.0 : 0.0;
    const double rf = -(255 - s.levels[static_cast<std::size_t>(Level::Rf)]) / 3.0;
    return std::clamp(sim.s_meter + preamp + att + rf, 0.0, 241.0);
}

// Open while receiving a signal above the squelch knob's threshold; always open at 0.
bool squelch_open(const Sim& sim) {
    // The knob value is compared directly with the S-meter scale: sql 100 against a reading of 70
    // is closed. Transmitting always reads closed.
    const std::uint8_t sql = sim.state.levels[static_cast<std::size_t>(Level::Sql)];
    return !sim.state.ptt && (sql == 0 || s_meter_now(sim) >= sql);
}

// Meter scales follow the radio's: S9 = 120, S9+60 = 241; PO 100 % = 213;
// SWR 1.5 = 48, 2.0 = 80; ALC zone top = 120; COMP 15 dB = 130.
std::optional<std::uint8_t> meter(Sim& sim, std::uint8_t id) {
    RadioState& s = sim.state;
    const Vfo& v = active_vfo(s);
    // True only for LSB, USB and AM without the data flag; this decides which transmit meters
    // swing with modulation.
    const bool voice = voice_mode(v.mode) && !v.data;
    const double power = s.levels[static_cast<std::size_t>(Level::Power)] / 255.0;
    switch (id) {
    case 0x02:
        // A random walk: a Gaussian step of deviation 4 plus a 5% pull toward 70, kept within
        // 0..180 before the offsets. At 90 the pull is -1 per read.
        if (!sim.still) {
            sim.s_meter += std::normal_distribution<double>(0.0, 4.0)(sim.rng) + (70.0 - sim.s_meter) * 0.05;
            sim.s_meter = std::clamp(sim.s_meter, 0.0, 180.0);
        }
        return clamp_meter(s_meter_now(sim));
    case 0x11:
        // Each transmit meter reads 0 while receiving.
        if (!s.ptt) return 0;
        // Non-voice modes sit at 97-100% of 213 times the power fraction; voice varies from 30%.
        // Power 128 gives about 0.5, so a peak near 107.
        return clamp_meter(213.0 * power * (voice ? uniform(sim, 0.3, 1.0) : uniform(sim, 0.97, 1.0)));
    case 0x12:
        if (!s.ptt) return 0;
        // With the tuner the SWR stays under 48 (1.5); without, it sits about 40-55.
        return clamp_meter(s.tuner ? uniform(sim, 8.0, 20.0) : uniform(sim, 40.0, 55.0));
    case 0x13: {
        if (!s.ptt) return 0;
        const double mic = s.levels[static_cast<std::size_t>(Level::Mic)] / 255.0;
        // Voice ALC scales with mic gain; other modes stay near 0.
        return clamp_meter(voice ? 130.0 * mic * uniform(sim, 0.4, 1.1) : uniform(sim, 0.0, 10.0));
    }
    case 0x14: {
        // COMP reads 0 unless transmitting in a voice mode.
        if (!s.ptt || !voice) return 0;
        const double comp = s.levels[static_cast<std::size_t>(Level::Comp)] / 255.0;
        return clamp_meter(200.0 * comp * uniform(sim, 0.5, 1.0));
    }
    case 0x15: // Vd, 13.8 V
        // The supply sags slightly on transmit.
        return clamp_meter(s.ptt ? uniform(sim, 150.0, 154.0) : uniform(sim, 156.0, 158.0));
    case 0x16: // Id
        // 20 plus up to 160 scaled by power while transmitting; about 10 on receive.
        return clamp_meter(s.ptt ? 20.0 + 160.0 * power * uniform(sim, 0.8, 1.0) : uniform(sim, 9.0, 11.0));
    default:
        // meter_read turns an unknown id into kNg.
        return std::nullopt;
    }
}

// 1A 03 [index]: the width of the selected VFO's filter. FM's are fixed.
Bytes filter_width(RadioState& s, std::span<const std::uint8_t> d) {
    const Vfo& v = active_vfo(s);
    const auto family = width_family(v.mode, v.data);
    // No width family (FM, by the comment above) or more than one data byte is refused.
    if (!family || d.size() > 1) return {kNg};
    // Filter 1..3 maps to slot 0..2; a reference, so a set writes straight into the state.
    std::uint8_t& index = s.widths[static_cast<std::size_t>(*family)][v.filter - 1];
    // Read: one BCD byte, so index 31 is sent as 0x31.
    if (d.empty()) return bcd_digits_reply({0x1A, 0x03}, index, 1);
    const auto value = parse_bcd_byte(d[0]);
    // Must be BCD and no more than the family's max_step.
    if (!value || *value > radio::widths_of(*family).max_step) return {kNg};
    index = *value;
    return {kOk};
}

// 1A 04 [value]: the AGC time constant of the current AGC speed, 0-13.
Bytes agc_time(RadioState& s, std::span<const std::uint8_t> d) {
    // AGC speed 1..3 selects the slot; any other agc value has no time constant to read or set.
    if (d.size() > 1 || s.agc < 1 || s.agc > 3) return {kNg};
    std::uint8_t& value = s.agc_time[s.agc - 1];
    if (d.empty()) return bcd_digits_reply({0x1A, 0x04}, value, 1);
    const auto parsed = parse_bcd_byte(d[0]);
    if (!parsed || *parsed > 13) return {kNg};
    value = *parsed;
    return {kOk};
}

// 1A 05 <item> [value], d starting at 05.
Bytes menu_item(RadioState& s, std::size_t index, std::span<const std::uint8_t> d) {
    // index comes from menu_index; d still begins with 05, so d[1] and d[2] are the item number
    // echoed back.
    const MenuItem& item = kMenuItems[index];
    // A read echoes the item number, then the value as item.bytes BCD bytes.
    if (d.size() == 3) return bcd_digits_reply({0x1A, 0x05, d[1], d[2]}, s.menu[index], item.bytes);
    // A set must carry exactly item.bytes value bytes.
    if (d.size() != 3u + item.bytes) return {kNg};
    std::uint32_t value = 0;
    for (std::uint8_t b : d.subspan(3)) {
        const auto part = parse_bcd_byte(b);
        if (!part) return {kNg};
        // Most significant first: 01 23 -> 123.
        value = value * 100 + *part;
    }
    // Refused above item.max, not clamped.
    if (value > item.max) return {kNg};
    s.menu[index] = value;
    return {kOk};
}

// A switch of its own command: [head] reads it 00|01, [head] 00|01 sets it.
Bytes on_off(Bytes head, bool& on, std::span<const std::uint8_t> value) {
    // No value byte reads: head followed by 00 or 01.
    if (value.empty()) {
        head.push_back(flag(on));
        return head;
    }
    if (value.size() != 1 || value[0] > 0x01) return {kNg};
    on = value[0] == 0x01;
    return {kOk};
}

// 00 (a controller's transceive frequency: taken, never answered) and 05.
Bytes set_frequency(Sim& sim, std::uint8_t command, std::span<const std::uint8_t> d) {
    // 00 arrives as a controller's transceive frame; bad data is dropped silently. Only 05 gets a
    // reply.
    const bool answered = command == 0x05;
    const auto hz = parse_frequency(d);
    // A refused frequency leaves the VFO unchanged.
    if (hz) active_vfo(sim.state).hz = *hz;
    // An empty payload makes on_frame send no reply frame.
    if (!answered) return {};
    return {hz ? kOk : kNg};
}

// 01 (transceive, never answered) and 06: mode [filter].
Bytes set_mode(Sim& sim, std::uint8_t command, std::span<const std::uint8_t> d) {
    const bool answered = command == 0x06;
    // Mode alone, or mode with a filter 1..3; mode alone keeps the current filter.
    const bool valid =
        (d.size() == 1 || d.size() == 2) && known_mode(d[0]) && (d.size() == 1 || (d[1] >= 1 && d[1] <= 3));
    if (valid) {
        Vfo& v = active_vfo(sim.state);
        v.mode = d[0];
        if (d.size() == 2) v.filter = d[1];
    }
    if (!answered) return {};
    return {valid ? kOk : kNg};
}

Bytes read_frequency(Sim& sim, std::uint8_t, std::span<const std::uint8_t> d) {
    // Any trailing data is refused.
    return d.empty() ? frequency_payload(0x03, active_vfo(sim.state).hz) : Bytes{kNg};
}

Bytes read_mode(Sim& sim, std::uint8_t, std::span<const std::uint8_t> d) {
    return d.empty() ? mode_payload(sim, 0x04, active_vfo(sim.state)) : Bytes{kNg};
}

// 25 00|01 [frequency]
Bytes vfo_frequency(Sim& sim, std::uint8_t, std::span<const std::uint8_t> d) {
    // No selector, or a selector above 01, is refused.
    Vfo* target = d.empty() ? nullptr : targeted_vfo(sim.state, d[0]);
    if (!target) return {kNg};
    if (d.size() == 1) {
        Bytes reply = frequency_payload(0x25, target->hz);
        // The reply is 25, the selector, then the frequency, so the selector goes in after the
        // command byte.
        reply.insert(reply.begin() + 1, d[0]);
        return reply;
    }
    // A set needs the selector plus five BCD bytes.
    const auto hz = parse_frequency(d.subspan(1));
    if (!hz) return {kNg};
    target->hz = *hz;
    return {kOk};
}

// 26 00|01 [mode data filter]
Bytes vfo_mode(Sim& sim, std::uint8_t, std::span<const std::uint8_t> d) {
    Vfo* target = d.empty() ? nullptr : targeted_vfo(sim.state, d[0]);
    if (!target) return {kNg};
    // This read always carries the data flag, unlike 04, which depends on mode_with_data.
    if (d.size() == 1) return {0x26, d[0], target->mode, flag(target->data), target->filter};
    // A set needs all three: a known mode, data 00/01, filter 1..3.
    if (d.size() != 4 || !known_mode(d[1]) || d[2] > 0x01 || d[3] < 1 || d[3] > 3) return {kNg};
    target->mode = d[1];
    target->data = d[2] == 0x01;
    target->filter = d[3];
    return {kOk};
}

// 07: VFO mode, 07 00|01 selects A or B, 07 B0 exchanges them, 07 A0 copies the selected one.
Bytes select_vfo(Sim& sim, std::uint8_t, std::span<const std::uint8_t> d) {
    RadioState& s = sim.state;
    if (d.empty()) {
        // With vfo_read a bare 07 reads the active VFO; otherwise it behaves as the radio does.
        if (sim.vfo_read) return {0x07, s.active};
        // As the radio: no read, but "VFO mode", which leaves memory mode.
        s.memory_mode = false;
        return {kOk};
    }
    if (d.size() != 1) return {kNg};
    switch (d[0]) {
    case 0x00:
    case 0x01:
        s.active = d[0];
        return {kOk};
    case 0xB0:
        // Exchanges the whole Vfo contents; the active index stays.
        std::swap(s.vfo[0], s.vfo[1]);
        return {kOk};
    case 0xA0:
        // Copies the active VFO onto the other one.
        s.vfo[1 - s.active] = s.vfo[s.active];
        return {kOk};
    default:
        return {kNg};
    }
}

// 08: memory mode (the channel numbers themselves are not simulated).
Bytes enter_memory_mode(Sim& sim, std::uint8_t, std::span<const std::uint8_t> d) {
    if (!d.empty()) return {kNg};
    sim.state.memory_mode = true;
    return {kOk};
}

Bytes split_switch(Sim& sim, std::uint8_t, std::span<const std::uint8_t> d) {
    // Split is read or set through on_off.
    return on_off({0x0F}, sim.state.split, d);
}

// 11 00|20: the attenuator off or 20 dB.
Bytes attenuator(Sim& sim, std::uint8_t, std::span<const std::uint8_t> d) {
    RadioState& s = sim.state;
    if (d.empty()) return {0x11, static_cast<std::uint8_t>(s.att ? kAttOn : 0x00)};
    if (d.size() != 1 || (d[0] != 0x00 && d[0] != kAttOn)) return {kNg};
    s.att = d[0] == kAttOn;
    return {kOk};
}

// 14 <item> [lvl] and 1A 05 00 <item> [lvl]: the radio's levels.
Bytes level_value(Sim& sim, std::uint8_t command, std::span<const std::uint8_t> d) {
    // Takes the first kLevels entry whose address starts with command and whose remaining address
    // bytes prefix d, so for 1A the address is matched including 05 00 <item>.
    const auto it =
        std::find_if(radio::kLevels.begin(), radio::kLevels.end(), [&](const radio::LevelAddress& l) {
            const auto address = l.bytes();
            return address[0] == command && d.size() >= address.size() - 1 &&
                   std::equal(address.begin() + 1, address.end(), d.begin());
        });
    if (it == radio::kLevels.end()) return {kNg};
    const auto address = it->bytes();
    std::uint8_t& value = sim.state.levels[static_cast<std::size_t>(it->level)];
    // d exactly the rest of the address means a read, answered with the full address plus the
    // level bytes; anything longer is a set whose trailing bytes go to parse_level.
    if (d.size() == address.size() - 1) return with_level(Bytes(address.begin(), address.end()), value);
    const auto lvl = parse_level(d.subspan(address.size() - 1));
    if (!lvl) return {kNg};
    value = *lvl;
    return {kOk};
}

// 1A 06 [data filter]: the data flag of the selected VFO, with its filter.
Bytes data_mode(RadioState& s, std::span<const std::uint8_t> d) {
    Vfo& v = active_vfo(s);
    // Read: the data flag and filter, with the filter reported as 00 while data is off.
    if (d.empty())
        return {0x1A, 0x06, static_cast<std::uint8_t>(v.data ? 0x01 : 0x00),
                static_cast<std::uint8_t>(v.data ? v.filter : 0x00)};
    // A set takes flag 00/01 and filter 00..03.
    if (d.size() != 2 || d[0] > 0x01 || d[1] > 0x03) return {kNg};
    v.data = d[0] == 0x01;
    // Filter 00, or data off, leaves the stored filter unchanged.
    if (v.data && d[1] != 0x00) v.filter = d[1];
    return {kOk};
}

// 1A <sub>: filter width, AGC time, the menu items, data mode; the menu's
// levels (1A 05 00 <item>) are levels.
Bytes extended(Sim& sim, std::uint8_t command, std::span<const std::uint8_t> d) {
    RadioState& s = sim.state;
    // Order matters: 1A 05 with a known menu item goes to menu_item, while 1A 05 with an item
    // menu_index does not know falls through to level_value, which handles the menu levels 1A 05
    // 00 <item>.
    if (!d.empty() && d[0] == 0x03) return filter_width(s, d.subspan(1));
    if (!d.empty() && d[0] == 0x04) return agc_time(s, d.subspan(1));
    if (d.size() >= 3 && d[0] == 0x05)
        if (auto item = menu_index(d[1], d[2])) return menu_item(s, *item, d);
    if (!d.empty() && d[0] == 0x06) return data_mode(s, d.subspan(1));
    // Everything else, an empty d included, searches the levels and gets kNg on no match.
    return level_value(sim, command, d);
}

// 15 01 squelch state, 15 <meter> a meter reading.
Bytes meter_read(Sim& sim, std::uint8_t, std::span<const std::uint8_t> d) {
    if (d.size() != 1) return {kNg};
    // 01 is the squelch state, not a meter; meter() handles the meter ids.
    if (d[0] == 0x01) return {0x15, 0x01, flag(squelch_open(sim))};
    if (auto m = meter(sim, d[0])) return with_level({0x15, d[0]}, *m);
    return {kNg};
}

// 16 <sub> [value]: the one-byte receive functions of kSwitches.
Bytes function_switch(Sim& sim, std::uint8_t, std::span<const std::uint8_t> d) {
    // The sub alone reads; sub plus one byte sets.
    if (d.empty() || d.size() > 2) return {kNg};
    const auto it = std::find_if(kSwitches.begin(), kSwitches.end(),
                                 [&](const SwitchInfo& sw) { return sw.sub == d[0]; });
    if (it == kSwitches.end()) return {kNg};
    std::uint8_t& field = sim.state.*(it->field);
    // Reads return the stored byte as it is.
    if (d.size() == 1) return {0x16, d[0], field};
    if (d[1] < it->min || d[1] > it->max) return {kNg};
    field = d[1];
    return {kOk};
}

// 19 00: the transceiver's ID, its CI-V address.
Bytes transceiver_id(Sim&, std::uint8_t, std::span<const std::uint8_t> d) {
    // Only 19 00 is answered.
    if (d.size() == 1 && d[0] == 0x00) return {0x19, 0x00, kRadio};
    return {kNg};
}

// 1C 00 transmit, 1C 01 antenna tuner, 1C 03 listening on the transmit frequency.
Bytes transmit(Sim& sim, std::uint8_t, std::span<const std::uint8_t> d) {
    RadioState& s = sim.state;
    if (d.empty() || d.size() > 2) return {kNg};
    // The bytes after the sub; may be empty.
    const auto value = d.subspan(1);
    switch (d[0]) {
    case 0x00:
        // With stale_ptt the read reports 00 even while transmitting, without changing ptt.
        if (value.empty()) return {0x1C, 0x00, flag(s.ptt && !sim.stale_ptt)};
        // value is not empty here, so on_off only sets, accepting 00 or 01.
        return on_off({}, s.ptt, value);
    case 0x01:
        if (value.empty()) return {0x1C, 0x01, s.tuner};
        if (value[0] > 0x02) return {kNg};
        s.tuner = value[0] == 0x00 ? 0x00 : 0x01; // 02 (tune now) leaves the tuner on
        return {kOk};
    case 0x03:
        return on_off({0x1C, 0x03}, s.xfc, value);
    default:
        return {kNg};
    }
}

// 21 00 [offset]: RIT offset, 4 BCD digits least significant byte first and a
// sign byte (01 minus); 21 01 RIT on/off; 21 02 delta TX on/off.
Bytes rit(Sim& sim, std::uint8_t, std::span<const std::uint8_t> d) {
    RadioState& s = sim.state;
    if (d.empty() || d[0] > 0x02) return {kNg};
    // 01 switches RIT and 02 delta TX; the ternary picks which bool on_off works on.
    if (d[0] != 0x00) return on_off({0x21, d[0]}, d[0] == 0x01 ? s.rit : s.delta_tx, d.subspan(1));
    if (d.size() == 1) {
        // The magnitude is built most significant first and then swapped: -1234 gives 12 34, sent
        // as 21 00 34 12 01.
        const unsigned hz = static_cast<unsigned>(std::abs(s.rit_hz));
        Bytes reply = bcd_digits_reply({}, hz, 2);
        return {0x21, 0x00, reply[1], reply[0], flag(s.rit_hz < 0)};
    }
    // A set takes two BCD bytes, low pair first, then a sign 00/01, so offsets run from -9999 to
    // 9999.
    if (d.size() != 4 || !valid_bcd(d.subspan(1, 2)) || d[3] > 0x01) return {kNg};
    // d[1] is the low pair: 34 12 -> 1234.
    const int hz = *parse_bcd_byte(d[2]) * 100 + *parse_bcd_byte(d[1]);
    s.rit_hz = static_cast<std::int16_t>(d[3] == 0x01 ? -hz : hz);
    return {kOk};
}

// 27 10 the scope on/off, 27 11 its waveform output over CI-V.
Bytes scope_switch(Sim& sim, std::uint8_t, std::span<const std::uint8_t> d) {
    RadioState& s = sim.state;
    // Only subs 10 and 11, with at most one value byte.
    if (d.empty() || d.size() > 2 || (d[0] != 0x10 && d[0] != 0x11)) return {kNg};
    return on_off({0x27, d[0]}, d[0] == 0x10 ? s.scope_on : s.scope_out, d.subspan(1));
}

// The "±" spans of the radio's centre mode.
constexpr std::array<std::uint32_t, 8> kHalfSpans = {2500, 5000, 10000, 25000, 50000, 100000, 250000, 500000};

// 27 14 00 [mode]: the scope's centre (00) or fixed (01) mode; 27 15 00 [span]:
// the centre mode's "±" span, 5 BCD bytes like a frequency.
Bytes scope_setting(Sim& sim, std::uint8_t, std::span<const std::uint8_t> d) {
    RadioState& s = sim.state;
    // d[1] must select the main scope, 00.
    if (d.size() < 2 || d[1] != 0x00) return {kNg}; // the main scope only
    if (d[0] == 0x14) {
        if (d.size() == 2) return {0x27, 0x14, 0x00, flag(s.scope_fixed)};
        if (d.size() != 3 || d[2] > 0x01) return {kNg};
        s.scope_fixed = d[2] == 0x01;
        return {kOk};
    }
    // The 27 15 read: the half span as five BCD bytes, in the same encoding as a frequency.
    if (d.size() == 2) {
        Bytes reply{0x27, 0x15, 0x00};
        const auto span = civ::encode_frequency(s.scope_half_span);
        reply.insert(reply.end(), span.begin(), span.end());
        return reply;
    }
    // A set needs 27 15 00 plus five BCD bytes, and must equal a kHalfSpans entry exactly: 10000
    // is accepted, 12000 refused.
    if (d.size() != 7 || !valid_bcd(d.subspan(2))) return {kNg};
    const std::uint64_t half = *civ::decode_frequency(d.subspan<2, 5>());
    if (std::find(kHalfSpans.begin(), kHalfSpans.end(), half) == kHalfSpans.end()) return {kNg};
    s.scope_half_span = static_cast<std::uint32_t>(half);
    return {kOk};
}

// Subs 14 and 15 are settings; everything else goes to scope_switch, which refuses any sub but 10
// and 11.
Bytes scope(Sim& sim, std::uint8_t command, std::span<const std::uint8_t> d) {
    if (!d.empty() && (d[0] == 0x14 || d[0] == 0x15)) return scope_setting(sim, command, d);
    return scope_switch(sim, command, d);
}

// Each command the radio answers and the step that answers it.
using Step = Bytes (*)(Sim&, std::uint8_t command, std::span<const std::uint8_t> data);
// command is passed on so that steps shared by two commands (set_frequency, set_mode, level_value)
// can tell them apart.
struct CommandStep {
    std::uint8_t command;
    Step step;
};
// Searched linearly by answer; a command not listed gets kNg. 18 never reaches the table, as
// on_frame handles it first.
constexpr std::array<CommandStep, 20> kSteps{{
    {0x00, &set_frequency},
    {0x01, &set_mode},
    {0x03, &read_frequency},
    {0x04, &read_mode},
    {0x05, &set_frequency},
    {0x06, &set_mode},
    {0x07, &select_vfo},
    {0x08, &enter_memory_mode},
    {0x0F, &split_switch},
    {0x11, &attenuator},
    {0x14, &level_value},
    {0x15, &meter_read},
    {0x16, &function_switch},
    {0x19, &transceiver_id},
    {0x1A, &extended},
    {0x1C, &transmit},
    {0x21, &rit},
    {0x25, &vfo_frequency},
    {0x26, &vfo_mode},
    {0x27, &scope},
}};

// Replies to one command addressed to the radio: the payload after the addresses.
Bytes answer(Sim& sim, std::uint8_t command, std::span<const std::uint8_t> d) {
    for (const CommandStep& c : kSteps)
        if (c.command == command) return c.step(sim, command, d);
    return {kNg};
}

} // namespace

std::uint8_t level(const RadioState& state, Level which) {
    return state.levels[static_cast<std::size_t>(which)];
}

// "rf_power" is an alias for the Power level; other keys are matched by position in kLevelNames,
// so that array's order must match the Level enumerators.
std::optional<Level> level_named(std::string_view key) {
    if (key == "rf_power") return Level::Power;
    for (std::size_t i = 0; i < kLevelNames.size(); ++i)
        if (key == kLevelNames[i]) return static_cast<Level>(i);
    return std::nullopt;
}

std::size_t wake_up_preamble(unsigned baud) {
    // The radio needs about 150 FE at 115200 baud, proportionally fewer when slower.
    const std::size_t scaled = (150u * static_cast<std::size_t>(baud) + 115199u) / 115200u;
    // 150 scaled by baud/115200, rounded up, at least 7: 115200 -> 150, 9600 -> 13, 4800 -> 7
    // (6.25 rounds up to 7).
    return std::max<std::size_t>(7, scaled);
}

Bytes on_frame(Sim& sim, const ReceivedFrame& frame, unsigned baud) {
    RadioState& s = sim.state;
    const Bytes& b = frame.body;
    // At least two FE, then destination, source and command; the destination must be the radio and
    // the source neither the radio nor broadcast. Other frames can only be echoed.
    const bool addressed = frame.preamble >= 2 && b.size() >= 3 && b[0] == kRadio && b[1] != kRadio &&
                           b[1] != civ::kBroadcastAddress;
    // 18 with exactly one byte, 00 or 01.
    const bool power_command = addressed && b[2] == 0x18 && b.size() == 4 && b[3] <= 0x01;

    // While off nothing is echoed or answered except a valid wake.
    if (!s.powered) {
        // Off, the radio wakes only for 18 01 behind a long enough FE run.
        if (power_command && b[3] == 0x01 && frame.preamble >= wake_up_preamble(baud)) {
            s.powered = true;
            return frame_to(b[1], {kOk});
        }
        return {};
    }

    Bytes out;
    // The raw received frame goes out ahead of any reply.
    if (sim.echo) out = raw_bytes(frame);
    if (!addressed) return out;

    Bytes payload;
    if (power_command) {
        // Power off also drops PTT; 18 01 while on is only acknowledged.
        if (b[3] == 0x00) {
            s.powered = false;
            s.ptt = false;
        }
        payload = {kOk};
    } else if (b[2] == 0x18) {
        // Any other form of 18 is refused.
        payload = {kNg};
    } else {
        payload = answer(sim, b[2], std::span<const std::uint8_t>(b).subspan(3));
    }
    // Steps that return nothing (the transceive commands 00 and 01) produce no reply frame.
    if (!payload.empty()) {
        const Bytes reply = frame_to(b[1], payload);
        out.insert(out.end(), reply.begin(), reply.end());
    }
    return out;
}

// Ignored while off. The frequency is clamped rather than refused, and broadcast as command 00
// only with transceive on.
Bytes tune(Sim& sim, std::uint64_t hz) {
    RadioState& s = sim.state;
    if (!s.powered) return {};
    active_vfo(s).hz = std::clamp(hz, kMinFrequency, kMaxFrequency);
    if (!sim.transceive) return {};
    return frame_to(civ::kBroadcastAddress, frequency_payload(0x00, active_vfo(s).hz));
}

// Mode and filter are stored as given, with no check like set_mode's; broadcast as command 01 only
// with transceive on.
Bytes set_front_mode(Sim& sim, std::uint8_t mode, std::optional<std::uint8_t> filter) {
    RadioState& s = sim.state;
    if (!s.powered) return {};
    Vfo& v = active_vfo(s);
    v.mode = mode;
    if (filter) v.filter = *filter;
    if (!sim.transceive) return {};
    return frame_to(civ::kBroadcastAddress, mode_payload(sim, 0x01, v));
}

// Any nonzero vfo selects B. With transceive on, the new VFO's frequency and then its mode are
// broadcast as two frames.
Bytes select_front_vfo(Sim& sim, std::uint8_t vfo) {
    RadioState& s = sim.state;
    if (!s.powered) return {};
    s.active = vfo == 0 ? 0 : 1;
    if (!sim.transceive) return {};
    Bytes out = frame_to(civ::kBroadcastAddress, frequency_payload(0x00, active_vfo(s).hz));
    const Bytes mode = frame_to(civ::kBroadcastAddress, mode_payload(sim, 0x01, active_vfo(s)));
    out.insert(out.end(), mode.begin(), mode.end());
    return out;
}

namespace {

std::string num(unsigned v) {
    return std::to_string(v);
}

using Field = std::string (*)(const RadioState&);
// A printed key with the function that renders its value from the state.
struct StateKey {
    const char* key;
    Field value;
};

// One instantiation per level index, so each entry is a plain function pointer usable in a
// constexpr table.
template <std::size_t I> std::string level_text(const RadioState& s) {
    return num(s.levels[I]);
}

// Expands to one StateKey per index, pairing kLevelNames[I] with level_text<I>.
template <std::size_t... I>
constexpr std::array<StateKey, sizeof...(I)> level_keys(std::index_sequence<I...>) {
    return {StateKey{kLevelNames[I], &level_text<I>}...};
}

constexpr std::array<StateKey, 14> kHeadKeys{{
    {"freq_a", [](const RadioState& s) { return std::to_string(s.vfo[0].hz); }},
    {"freq_b", [](const RadioState& s) { return std::to_string(s.vfo[1].hz); }},
    {"mode_a", [](const RadioState& s) { return std::string(mode_name(s.vfo[0].mode)); }},
    {"mode_b", [](const RadioState& s) { return std::string(mode_name(s.vfo[1].mode)); }},
    {"filter_a", [](const RadioState& s) { return num(s.vfo[0].filter); }},
    {"filter_b", [](const RadioState& s) { return num(s.vfo[1].filter); }},
    {"data_a", [](const RadioState& s) { return num(s.vfo[0].data); }},
    {"data_b", [](const RadioState& s) { return num(s.vfo[1].data); }},
    {"width_a", [](const RadioState& s) { return num(passband_hz(s, s.vfo[0])); }},
    {"width_b", [](const RadioState& s) { return num(passband_hz(s, s.vfo[1])); }},
    {"vfo", [](const RadioState& s) { return num(s.active); }},
    {"split", [](const RadioState& s) { return num(s.split); }},
    {"ptt", [](const RadioState& s) { return num(s.ptt); }},
    {"memory_mode", [](const RadioState& s) { return num(s.memory_mode); }},
}};

// Covers all kLevelCount levels, in level order.
constexpr auto kLevelKeys = level_keys(std::make_index_sequence<kLevelCount>{});

// "power" is printed twice, as agreed: the RF power level among the levels,
// then the power switch; rf_power and powered name them without ambiguity.
constexpr std::array<StateKey, 26> kTailKeys{{
    {"preamp", [](const RadioState& s) { return num(s.preamp); }},
    {"agc", [](const RadioState& s) { return num(s.agc); }},
    {"att", [](const RadioState& s) { return num(s.att); }},
    {"nb", [](const RadioState& s) { return num(s.nb); }},
    {"nr", [](const RadioState& s) { return num(s.nr); }},
    {"tuner", [](const RadioState& s) { return num(s.tuner); }},
    {"scope_on", [](const RadioState& s) { return num(s.scope_on); }},
    {"scope_out", [](const RadioState& s) { return num(s.scope_out); }},
    {"scope_fixed", [](const RadioState& s) { return num(s.scope_fixed); }},
    {"scope_half_span", [](const RadioState& s) { return num(s.scope_half_span); }},
    {"power", [](const RadioState& s) { return num(s.powered); }},
    {"rf_power", [](const RadioState& s) { return num(level(s, Level::Power)); }},
    {"powered", [](const RadioState& s) { return num(s.powered); }},
    {"anf", [](const RadioState& s) { return num(s.anf); }},
    {"tone", [](const RadioState& s) { return num(s.tone); }},
    {"tsql", [](const RadioState& s) { return num(s.tsql); }},
    {"compressor", [](const RadioState& s) { return num(s.compressor); }},
    {"monitor_on", [](const RadioState& s) { return num(s.monitor); }},
    {"vox", [](const RadioState& s) { return num(s.vox); }},
    {"break_in", [](const RadioState& s) { return num(s.break_in); }},
    {"mn", [](const RadioState& s) { return num(s.mn); }},
    {"lock", [](const RadioState& s) { return num(s.lock); }},
    {"xfc", [](const RadioState& s) { return num(s.xfc); }},
    {"rit", [](const RadioState& s) { return num(s.rit); }},
    {"rit_hz", [](const RadioState& s) { return std::to_string(s.rit_hz); }},
    {"delta_tx", [](const RadioState& s) { return num(s.delta_tx); }},
}};

// One instantiation per menu index, as level_text does for levels.
template <std::size_t I> std::string menu_text(const RadioState& s) {
    return num(s.menu[I]);
}

template <std::size_t... I>
constexpr std::array<StateKey, sizeof...(I)> menu_keys(std::index_sequence<I...>) {
    return {StateKey{kMenuItems[I].key, &menu_text<I>}...};
}

// One key per menu item, named by kMenuItems[I].key.
constexpr auto kMenuKeys = menu_keys(std::make_index_sequence<kMenuCount>{});

} // namespace

// Produces "state" followed by " key=value" for each key, in the order head, levels, tail, menu,
// with no trailing space.
std::string state_line(const RadioState& state) {
    std::string line = "state";
    auto add = [&](const auto& keys) {
        for (const StateKey& k : keys) {
            line += ' ';
            line += k.key;
            line += '=';
            line += k.value(state);
        }
    };
    add(kHeadKeys);
    add(kLevelKeys);
    add(kTailKeys);
    add(kMenuKeys);
    return line;
}

unsigned passband_hz(const RadioState& state, const Vfo& vfo) {
    // The filter is clamped to 1..3 only for indexing the widths table.
    const std::uint8_t fil = static_cast<std::uint8_t>(std::clamp<int>(vfo.filter, 1, 3) - 1);
    // Variable families read the stored step; fixed families take radio::factory_width with the
    // raw filter; a mode with neither gives 0.
    if (const auto family = width_family(vfo.mode, vfo.data))
        return radio::width_of_step(*family, state.widths[static_cast<std::size_t>(*family)][fil]);
    const auto fixed = radio::filter_family(vfo.mode, vfo.data);
    return fixed ? radio::factory_width(*fixed, vfo.filter) : 0;
}

ScopeView scope_view(const RadioState& state) {
    const std::uint64_t hz = state.vfo[state.active].hz;
    // Centre mode reports the active frequency and half span. Fixed mode reports the edges and
    // whether the active frequency lies outside them.
    if (!state.scope_fixed) return {false, hz, state.scope_half_span, false};
    return {true, state.scope_fixed_low, state.scope_fixed_high,
            hz < state.scope_fixed_low || hz > state.scope_fixed_high};
}

// Streaming needs power, the scope on and its output on, all three.
bool scope_streaming(const RadioState& state) {
    return state.powered && state.scope_on && state.scope_out;
}

std::optional<std::uint8_t> mode_code(std::string_view name) {
    // Only the input is upper-cased, so "cw-r" matches "CW-R" and gives 0x07.
    auto upper = [](char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; };
    for (const ModeName& m : kModes) {
        if (m.name.size() == name.size() && std::equal(name.begin(), name.end(), m.name.begin(),
                                                       [&](char a, char b) { return upper(a) == b; }))
            return m.code;
    }
    return std::nullopt;
}

std::string_view mode_name(std::uint8_t code) {
    for (const ModeName& m : kModes)
        if (m.code == code) return m.name;
    // A code not in kModes prints as "?".
    return "?";
}

} // namespace kestrane::sim
