/*
 * Checks how the stored key/value text becomes an AppState and back again: parse_settings with a
 * fallback for each key, settings_pairs giving the whole table in write order, apply_settings for
 * an import, the float text forms, and the save and load through memories.db. Most tests build
 * their state with parsed(), which starts from a fresh AppState, fills the port list, then parses,
 * so no earlier value can leak into a case. Round trips compare settings_pairs before and after a
 * parse, which covers every key at once. The database tests each run in their own temp folder and
 * call init_and_load_memories before any save or load.
 */
#include "database/database.h"
#include "gui/app/settings.h"
#include "helpers/distinct_state.h"
#include "helpers/temp_folder.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <functional>
#include <set>

namespace kestrane {
namespace {

// One table case: its name goes to SCOPED_TRACE, so a failing check names the case that broke it.
struct ParseCase {
    const char* name;
    SettingsMap stored;
    std::function<void(const AppState&)> check;
};

// The ports are set before parsing because the default port name is taken from the first listed
// port; with none given, the default is "COM3".
AppState parsed(const SettingsMap& stored, std::vector<std::string> ports = {}) {
    AppState app;
    app.link.available_ports = std::move(ports);
    parse_settings(app, stored);
    return app;
}

// Reads through active(), so it checks whichever VFO active_vfo selects, not always vfo[0].
void expect_vfo(const AppState& app, std::uint64_t frequency, Mode mode, std::uint8_t filter, bool data) {
    EXPECT_EQ(app.radio.active().hz, frequency);
    EXPECT_EQ(app.radio.active().mode, mode);
    EXPECT_EQ(app.radio.active().filter, filter);
    EXPECT_EQ(app.radio.active().data, data);
}

TEST(SettingsParse, EachStoredValueWithItsFallback) {
    const std::vector<ParseCase> cases = {
        {"empty table: every default",
         {},
         [](const AppState& a) {
             // No port list was passed to parsed(), so the port falls back to "COM3".
             EXPECT_EQ(a.link.port_name, "COM3");
             EXPECT_EQ(a.link.baud_rate, 115200u);
             EXPECT_EQ(a.radio.vfo[0].hz, 14074000u);
             EXPECT_EQ(a.radio.vfo[1].hz, 14074000u);
             EXPECT_EQ(a.radio.vfo[0].mode, Mode::Usb);
             EXPECT_EQ(a.radio.vfo[1].mode, Mode::Usb);
             EXPECT_EQ(a.radio.vfo[0].filter, 1);
             EXPECT_EQ(a.radio.vfo[1].filter, 1);
             EXPECT_FALSE(a.radio.vfo[0].data);
             EXPECT_FALSE(a.radio.vfo[1].data);
             // active_vfo is 0 here, so active() resolves to VFO A and shows its defaults.
             expect_vfo(a, 14074000, Mode::Usb, 1, false);
             EXPECT_EQ(a.radio.active_vfo, 0);
             EXPECT_EQ(a.vfo_step, 10u);
             // The levels in this order: af_gain alone defaults to 60, rf_gain and rf_power to
             // 255, squelch to 0, and all the rest to 128.
             EXPECT_EQ(std::vector<int>({a.radio.af_gain, a.radio.rf_gain, a.radio.squelch, a.radio.mic_gain,
                                         a.radio.rf_power, a.radio.comp_level, a.radio.monitor_level,
                                         a.radio.noise_blanker_level, a.radio.noise_reduction_level,
                                         a.radio.usb_rx_level, a.radio.usb_tx_level}),
                       std::vector<int>({60, 255, 0, 128, 255, 128, 128, 128, 128, 128, 128}));
             EXPECT_EQ(a.radio.preamp, 0);
             EXPECT_EQ(a.radio.agc, 2);
             EXPECT_FALSE(a.radio.attenuator || a.radio.tuner || a.radio.noise_blanker ||
                          a.radio.noise_reduction);
             EXPECT_FALSE(a.tx_lock || a.radio.split);
             EXPECT_EQ(a.scope.span, 50000u);
             EXPECT_EQ(a.scope.waterfall_offset, 25.0f);
             EXPECT_EQ(a.scope.waterfall_gain, 1.0f);
             EXPECT_EQ(a.scope.waterfall_palette, 0);
             EXPECT_EQ(a.scope.waterfall_width, 475u);
             EXPECT_EQ(a.scope.waterfall_height, 100u);
             // Both the scope window and the scope itself start off.
             EXPECT_FALSE(a.scope.show_window || a.scope.enabled);
         }},
        {"af_gain 300 does not fit a level", {{"af_gain", "300"}}, [](auto& a) { EXPECT_EQ(a.radio.af_gain, 60); }},
        {"af_gain +45", {{"af_gain", "+45"}}, [](auto& a) { EXPECT_EQ(a.radio.af_gain, 45); }},
        {"af_gain 0045", {{"af_gain", "0045"}}, [](auto& a) { EXPECT_EQ(a.radio.af_gain, 45); }},
        {"af_gain 255", {{"af_gain", "255"}}, [](auto& a) { EXPECT_EQ(a.radio.af_gain, 255); }},
        {"af_gain -5", {{"af_gain", "-5"}}, [](auto& a) { EXPECT_EQ(a.radio.af_gain, 60); }},
        {"af_gain with a space", {{"af_gain", " 45"}}, [](auto& a) { EXPECT_EQ(a.radio.af_gain, 60); }},
        {"af_gain 45.0", {{"af_gain", "45.0"}}, [](auto& a) { EXPECT_EQ(a.radio.af_gain, 60); }},
        {"af_gain empty", {{"af_gain", ""}}, [](auto& a) { EXPECT_EQ(a.radio.af_gain, 60); }},
        {"af_gain lone plus", {{"af_gain", "+"}}, [](auto& a) { EXPECT_EQ(a.radio.af_gain, 60); }},
        {"af_gain ++45", {{"af_gain", "++45"}}, [](auto& a) { EXPECT_EQ(a.radio.af_gain, 60); }},
        {"keys are case-sensitive", {{"AF_GAIN", "45"}}, [](auto& a) { EXPECT_EQ(a.radio.af_gain, 60); }},
        {"baud_rate at the top of u32 is no speed offered",
         {{"baud_rate", "4294967295"}},
         [](auto& a) { EXPECT_EQ(a.link.baud_rate, 115200u); }},
        {"baud_rate 9600", {{"baud_rate", "9600"}}, [](auto& a) { EXPECT_EQ(a.link.baud_rate, 9600u); }},
        {"baud_rate beyond u32",
         {{"baud_rate", "4294967296"}},
         [](auto& a) { EXPECT_EQ(a.link.baud_rate, 115200u); }},
        {"vfo_step beyond u64",
         {{"vfo_step", "18446744073709551616"}},
         [](auto& a) { EXPECT_EQ(a.vfo_step, 10u); }},
        {"tx_lock true as a word", {{"tx_lock", "true"}}, [](auto& a) { EXPECT_FALSE(a.tx_lock); }},
        {"tx_lock 1", {{"tx_lock", "1"}}, [](auto& a) { EXPECT_TRUE(a.tx_lock); }},
        {"tx_lock 01", {{"tx_lock", "01"}}, [](auto& a) { EXPECT_FALSE(a.tx_lock); }},
        {"split_active empty", {{"split_active", ""}}, [](auto& a) { EXPECT_FALSE(a.radio.split); }},
        {"mode usb in lower case",
         {{"mode", "usb"}, {"mode_a", "usb"}},
         [](auto& a) { EXPECT_EQ(a.radio.active().mode, Mode::Usb); }},
        {"mode RTTY", {{"mode", "RTTY"}}, [](auto& a) { EXPECT_EQ(a.radio.vfo[0].mode, Mode::Usb); }},
        {"mode_a lsb lower case",
         {{"mode", "CW"}, {"mode_a", "lsb"}},
         [](auto& a) { EXPECT_EQ(a.radio.vfo[0].mode, Mode::Usb); }},
        {"mode_a missing, mode CW",
         {{"mode", "CW"}, {"mode_b", "FM"}},
         [](auto& a) {
             // With mode_a missing, VFO A takes the stored "mode" (CW), while VFO B takes its own
             // mode_b (FM).
             EXPECT_EQ(a.radio.vfo[0].mode, Mode::Cw);
             EXPECT_EQ(a.radio.vfo[1].mode, Mode::Fm);
             EXPECT_EQ(a.radio.active().mode, Mode::Cw);
         }},
        {"each mode text",
         {{"mode_a", "LSB"}, {"mode_b", "AM"}},
         [](auto& a) {
             // The upper-case texts parse; the lower-case "usb" and "lsb" cases above fall back to
             // USB instead.
             EXPECT_EQ(a.radio.vfo[0].mode, Mode::Lsb);
             EXPECT_EQ(a.radio.vfo[1].mode, Mode::Am);
         }},
        {"threshold 12.5",
         {{"scope_waterfall_offset", "12.5"}},
         [](auto& a) { EXPECT_EQ(a.scope.waterfall_offset, 12.5f); }},
        {"threshold abc",
         {{"scope_waterfall_offset", "abc"}},
         [](auto& a) { EXPECT_EQ(a.scope.waterfall_offset, 25.0f); }},
        {"threshold -3.5 is below the slider",
         {{"scope_waterfall_offset", "-3.5"}},
         [](auto& a) { EXPECT_EQ(a.scope.waterfall_offset, 25.0f); }},
        {"contrast +25e-1",
         {{"scope_waterfall_gain", "+25e-1"}},
         [](auto& a) { EXPECT_EQ(a.scope.waterfall_gain, 2.5f); }},
        {"contrast nan",
         {{"scope_waterfall_gain", "nan"}},
         [](auto& a) { EXPECT_EQ(a.scope.waterfall_gain, 1.0f); }},
        {"contrast inf",
         {{"scope_waterfall_gain", "inf"}},
         [](auto& a) { EXPECT_EQ(a.scope.waterfall_gain, 1.0f); }},
        {"contrast too large for f32",
         {{"scope_waterfall_gain", "1e999"}},
         [](auto& a) { EXPECT_EQ(a.scope.waterfall_gain, 1.0f); }},
        {"contrast 1.5 trailing text",
         {{"scope_waterfall_gain", "1.5x"}},
         [](auto& a) { EXPECT_EQ(a.scope.waterfall_gain, 1.0f); }},
        {"active_vfo 7 means VFO B",
         {{"active_vfo", "7"},
          {"frequency_b", "21200000"},
          {"mode_b", "LSB"},
          {"filter_b", "3"},
          {"is_data_mode_b", "1"}},
         [](auto& a) {
             // The stored 7 is kept as it stands, yet active() yields VFO B's values, so a nonzero
             // index selects B.
             EXPECT_EQ(a.radio.active_vfo, 7);
             expect_vfo(a, 21200000, Mode::Lsb, 3, true);
             // VFO A keeps its default frequency, since only the _b keys were stored.
             EXPECT_EQ(a.radio.vfo[0].hz, 14074000u);
         }},
        {"active_vfo 1 and only frequency_b stored",
         {{"active_vfo", "1"}, {"frequency_b", "21200000"}},
         [](auto& a) { expect_vfo(a, 21200000, Mode::Usb, 1, false); }},
        {"a frequency of 5000 the radio cannot tune falls back",
         {{"frequency", "7100000"}, {"frequency_a", "5000"}},
         [](auto& a) {
             // frequency_a 5000 is below the tunable range, so VFO A takes the stored "frequency"
             // (7100000) rather than 14074000.
             EXPECT_EQ(a.radio.vfo[0].hz, 7100000u);
             EXPECT_EQ(a.radio.active().hz, 7100000u);
         }},
        {"only frequency stored: both VFOs on it",
         {{"frequency", "7100000"}},
         [](auto& a) {
             // With no per-VFO key stored, "frequency" becomes the default for both VFOs.
             EXPECT_EQ(a.radio.vfo[0].hz, 7100000u);
             EXPECT_EQ(a.radio.vfo[1].hz, 7100000u);
             EXPECT_EQ(a.radio.active().hz, 7100000u);
         }},
        {"stored frequency is only a default when the VFO keys exist",
         {{"frequency", "7100000"}, {"frequency_a", "3650000"}, {"frequency_b", "bad"}},
         [](auto& a) {
             // frequency_a parses, so the legacy "frequency" is ignored for VFO A.
             EXPECT_EQ(a.radio.active().hz, 3650000u);
             EXPECT_EQ(a.radio.vfo[1].hz, 7100000u); // an unparsable VFO key falls back the same way
         }},
        {"filter and data flag as VFO defaults",
         {{"filter", "3"}, {"is_data_mode", "1"}, {"filter_b", "2"}},
         [](auto& a) {
             // "filter" and "is_data_mode" act as defaults for both VFOs: filter_b overrides B's
             // filter, while B's data flag still comes from is_data_mode.
             EXPECT_EQ(a.radio.vfo[0].filter, 3);
             EXPECT_EQ(a.radio.vfo[1].filter, 2);
             EXPECT_TRUE(a.radio.vfo[0].data);
             EXPECT_TRUE(a.radio.vfo[1].data);
             expect_vfo(a, 14074000, Mode::Usb, 3, true);
         }},
        {"filter 0 is no filter", {{"filter_a", "0"}}, [](auto& a) { EXPECT_EQ(a.radio.active().filter, 1); }},
        {"port_name empty is kept", {{"port_name", ""}}, [](auto& a) { EXPECT_EQ(a.link.port_name, ""); }},
        {"port_name as stored",
         {{"port_name", "/dev/ttyUSB1"}},
         [](auto& a) { EXPECT_EQ(a.link.port_name, "/dev/ttyUSB1"); }},
        {"waterfall width 0 takes the default",
         {{"scope_waterfall_width", "0"}},
         [](auto& a) { EXPECT_EQ(a.scope.waterfall_width, 475u); }},
        {"waterfall height 0 takes the default",
         {{"scope_waterfall_height", "0"}},
         [](auto& a) { EXPECT_EQ(a.scope.waterfall_height, 100u); }},
        {"waterfall far too large is clamped",
         {{"scope_waterfall_width", "18446744073709551615"},
          {"scope_waterfall_height", "18446744073709551615"}},
         [](auto& a) {
             // Both at the top of u64: the width is clamped to kMaxWaterfallWidth, and the height
             // shrinks until the product fits kMaxWaterfallPixels, never below 1.
             EXPECT_EQ(a.scope.waterfall_width, kMaxWaterfallWidth);
             EXPECT_LE(a.scope.waterfall_width * a.scope.waterfall_height, kMaxWaterfallPixels);
             EXPECT_GE(a.scope.waterfall_height, 1u);
         }},
        {"a tall waterfall gives way in height",
         {{"scope_waterfall_height", "1000000"}},
         [](auto& a) {
             // The width keeps its default 475, and the height is cut to the integer quotient
             // kMaxWaterfallPixels / 475, so the height gives way, not the width.
             EXPECT_EQ(a.scope.waterfall_width, 475u);
             EXPECT_EQ(a.scope.waterfall_height, kMaxWaterfallPixels / 475);
         }},
        {"a usable large waterfall is kept",
         {{"scope_waterfall_width", "689"}, {"scope_waterfall_height", "400"}},
         [](auto& a) {
             // 689 × 400 lies within both limits, so neither dimension is touched.
             EXPECT_EQ(a.scope.waterfall_width, 689u);
             EXPECT_EQ(a.scope.waterfall_height, 400u);
         }},
    };
    // Each case parses from a fresh state, so the cases cannot affect one another.
    for (const ParseCase& c : cases) {
        SCOPED_TRACE(c.name);
        c.check(parsed(c.stored));
    }
}

// With no port_name stored, the first listed port becomes the default, "COM3" when the list is
// empty, and a stored port wins over any listed one.
TEST(SettingsParse, PortDefaultIsTheFirstPortListed) {
    EXPECT_EQ(parsed({}, {"/dev/ttyUSB0"}).link.port_name, "/dev/ttyUSB0");
    EXPECT_EQ(parsed({}, {"/dev/ttyUSB3", "/dev/ttyACM0"}).link.port_name, "/dev/ttyUSB3");
    EXPECT_EQ(parsed({}).link.port_name, "COM3");
    EXPECT_EQ(parsed({{"port_name", "/dev/ttyS0"}}, {"/dev/ttyUSB0"}).link.port_name, "/dev/ttyS0");
}

// The expected table in write order: modes as upper-case names, flags as "0" or "1", floats in
// short form ("25", not "25.0"), and the legacy "frequency", "mode", "filter" and "is_data_mode"
// ahead of the per-VFO keys.
TEST(SettingsSave, ThePairsComeInWriteOrderWithTheirTextForms) {
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"port_name", "COM3"},
        {"baud_rate", "115200"},
        {"frequency", "14074000"},
        {"mode", "USB"},
        {"filter", "1"},
        {"is_data_mode", "0"},
        {"vfo_step", "10"},
        {"af_gain", "60"},
        {"rf_gain", "255"},
        {"squelch", "0"},
        {"mic_gain", "128"},
        {"rf_power", "255"},
        {"comp_level", "128"},
        {"monitor_level", "128"},
        {"preamp", "0"},
        {"attenuator", "0"},
        {"agc", "2"},
        {"tuner", "0"},
        {"noise_blanker", "0"},
        {"noise_reduction", "0"},
        {"noise_blanker_level", "128"},
        {"noise_reduction_level", "128"},
        {"scope_show_window", "0"},
        {"scope_enabled", "0"},
        {"scope_span", "50000"},
        {"scope_waterfall_offset", "25"},
        {"scope_waterfall_gain", "1"},
        {"scope_waterfall_palette", "0"},
        {"scope_waterfall_width", "475"},
        {"scope_waterfall_height", "100"},
        {"scope_station_names", "1"},
        {"scope_memory_names", "1"},
        {"tx_lock", "0"},
        {"usb_rx_level", "128"},
        {"usb_tx_level", "128"},
        {"active_vfo", "0"},
        {"split_active", "0"},
        {"frequency_a", "14074000"},
        {"frequency_b", "14074000"},
        {"mode_a", "USB"},
        {"mode_b", "USB"},
        {"filter_a", "1"},
        {"filter_b", "1"},
        {"is_data_mode_a", "0"},
        {"is_data_mode_b", "0"},
        {"cat_server_enabled", "0"},
        {"cat_server_port", "4532"},
        {"connect_pushes_settings", "0"},
    };
    // Checks both the order and the text of every default; the size check makes a key added
    // without raising kSettingCount, or the reverse, fail here.
    EXPECT_EQ(settings_pairs(parsed({})), expected);
    EXPECT_EQ(expected.size(), kSettingCount);
}

// Every field away from its default, and away from every other field, so that a key
// wired to the wrong field shows.
AppState unusual_state() {
    // The assignments that follow move the link, step, scope, lock, CAT and push fields away from
    // their defaults; the in-range tests below bound the values chosen, such as gain 0.75 and CAT
    // port 7001.
    AppState a = test_support::distinct_state();
    a.radio.noise_reduction = true; // off is its default
    a.link.port_name = "/dev/ttyUSB7";
    a.link.baud_rate = 19200;
    a.vfo_step = 1000;
    a.scope.show_window = true;
    a.scope.span = 25000;
    a.scope.waterfall_offset = 12.5f;
    a.scope.waterfall_gain = 0.75f;
    a.scope.waterfall_palette = 3;
    a.scope.waterfall_width = 689;
    // 689 × 150 stays within the waterfall limits, so the parse keeps it unchanged.
    a.scope.waterfall_height = 150;
    a.tx_lock = true;
    a.cat.enabled = true;
    a.cat.port = 7001;
    a.connect_pushes_settings = true;
    return a;
}

// Every key must survive a write and a parse with its unusual value intact.
TEST(SettingsSave, EveryFieldSurvivesTheRoundTrip) {
    const AppState before = unusual_state();
    const auto pairs = settings_pairs(before);
    // Keys must be distinct: a duplicate would collapse in the SettingsMap and silently lose one
    // value.
    ASSERT_EQ(pairs.size(), kSettingCount);
    std::set<std::string> keys;
    for (const auto& [key, value] : pairs) keys.insert(key);
    EXPECT_EQ(keys.size(), kSettingCount);

    // The SettingsMap is built from the written pairs, just as a load would hand them back.
    const AppState after = parsed(SettingsMap(pairs.begin(), pairs.end()));
    // Equal pairs after the round trip prove every key maps back to its own field.
    EXPECT_EQ(settings_pairs(after), pairs);
    // Spot checks on values the pair comparison could hide behind a symmetric miswiring, including
    // VFO B's state reached through active().
    EXPECT_EQ(after.radio.af_gain, 45);
    EXPECT_EQ(after.radio.usb_tx_level, 250);
    EXPECT_EQ(after.scope.waterfall_gain, 0.75f);
    EXPECT_EQ(after.scope.waterfall_palette, 3);
    expect_vfo(after, 21200000, Mode::Cw, 3, true);
}

// The CAT port must lie between 1024 and 65535 inclusive: 1023, 0 and 65536 fall back to 4532, a
// leading plus is accepted as for af_gain, and a minus sign or a word is rejected.
TEST(SettingsParse, CatPortOutsideTheUserRangeGivesTheDefault) {
    const std::vector<std::pair<const char*, std::uint32_t>> cases = {
        {"1024", 1024}, {"65535", 65535}, {"+7001", 7001}, {"1023", 4532},
        {"0", 4532},    {"65536", 4532},  {"-4533", 4532}, {"port", 4532},
    };
    for (const auto& [text, port] : cases)
        EXPECT_EQ(parsed({{"cat_server_port", text}}).cat.port, port) << text;
    // Only "1" turns the server on, as for every flag.
    EXPECT_TRUE(parsed({{"cat_server_enabled", "1"}}).cat.enabled);
    // "true" as a word does not count; only the digit does.
    EXPECT_FALSE(parsed({{"cat_server_enabled", "true"}}).cat.enabled);
}

// A stored value of its type that the panel could never have set: the key's default,
// as if it did not parse. The same rule keeps an import from applying it.
struct RangeCase {
    // The stored key under test; some keys appear in several rows to test both ends of their
    // range.
    const char* key;
    const char* outside;                               // out of range, though of the right type
    const char* inside;                                // a value the panel may set, not the default
    std::function<std::string(const AppState&)> field; // the field as text
    const char* fallback;                              // the default, as text
};

// A value of the right type but outside what the panel allows takes the default; an import keeps
// the current value instead.
TEST(SettingsParse, StoredValuesOutsideTheirRangeTakeTheirDefault) {
    // Integer fields compare as std::to_string text; float fields use format_float_text, so the
    // expected text is "150", not "150.000000".
    const auto text = [](auto value) { return std::to_string(value); };
    // From these rows, the frequency range is 30000 to 74800000 and the filter range 1 to 3;
    // vfo_step rejects 25 while accepting 1 and 10000000, so the step is checked against more than
    // a bound.
    const std::vector<RangeCase> cases = {
        {"frequency_b", "99999999999", "21200000", [&](auto& a) { return text(a.radio.vfo[1].hz); }, "14074000"},
        {"frequency_a", "29999", "30000", [&](auto& a) { return text(a.radio.vfo[0].hz); }, "14074000"},
        {"frequency_a", "74800001", "74800000", [&](auto& a) { return text(a.radio.active().hz); }, "14074000"},
        {"frequency", "0", "7100000", [&](auto& a) { return text(a.radio.vfo[1].hz); }, "14074000"},
        {"filter_b", "255", "3", [&](auto& a) { return text(a.radio.vfo[1].filter); }, "1"},
        {"filter_a", "4", "2", [&](auto& a) { return text(a.radio.active().filter); }, "1"},
        {"filter", "0", "3", [&](auto& a) { return text(a.radio.vfo[0].filter); }, "1"},
        {"preamp", "3", "2", [&](auto& a) { return text(a.radio.preamp); }, "0"},
        {"agc", "0", "3", [&](auto& a) { return text(a.radio.agc); }, "2"},
        {"agc", "4", "1", [&](auto& a) { return text(a.radio.agc); }, "2"},
        {"af_gain", "256", "255", [&](auto& a) { return text(a.radio.af_gain); }, "60"},
        {"baud_rate", "0", "4800", [&](auto& a) { return text(a.link.baud_rate); }, "115200"},
        {"baud_rate", "115201", "57600", [&](auto& a) { return text(a.link.baud_rate); }, "115200"},
        {"vfo_step", "0", "1", [&](auto& a) { return text(a.vfo_step); }, "10"},
        {"vfo_step", "25", "10000000", [&](auto& a) { return text(a.vfo_step); }, "10"},
        {"vfo_step", "100000000", "1000000", [&](auto& a) { return text(a.vfo_step); }, "10"},
        {"scope_span", "4999", "5000", [&](auto& a) { return text(a.scope.span); }, "50000"},
        {"scope_span", "1000001", "1000000", [&](auto& a) { return text(a.scope.span); }, "50000"},
        {"scope_waterfall_palette", "4", "3", [&](auto& a) { return text(a.scope.waterfall_palette); }, "0"},
        {"scope_waterfall_offset", "150.5", "150",
         [](auto& a) { return format_float_text(a.scope.waterfall_offset); }, "25"},
        {"scope_waterfall_gain", "0.4", "5",
         [](auto& a) { return format_float_text(a.scope.waterfall_gain); }, "1"},
        {"scope_waterfall_gain", "5.01", "0.5",
         [](auto& a) { return format_float_text(a.scope.waterfall_gain); }, "1"},
        {"cat_server_port", "80", "65535", [&](auto& a) { return text(a.cat.port); }, "4532"},
    };
    // Three checks per row: outside gives the fallback, inside is kept, and an import of outside
    // over inside leaves inside.
    for (const RangeCase& c : cases) {
        // The trace carries both key and value, since several rows share a key.
        SCOPED_TRACE(std::string(c.key) + " " + c.outside);
        EXPECT_EQ(c.field(parsed({{c.key, c.outside}})), c.fallback);
        EXPECT_EQ(c.field(parsed({{c.key, c.inside}})), c.inside);
        // An import: the value in range is applied, the one outside keeps the current one.
        AppState app = parsed({{c.key, c.inside}});
        // apply_settings, unlike parse_settings, does not reset a bad value to the default; the
        // field keeps what it held.
        apply_settings(app, {{c.key, c.outside}});
        EXPECT_EQ(c.field(app), c.inside);
    }
}

// format_float_text gives the shortest text that reads back to the same float.
TEST(SettingsText, FloatsInTheirShortestRoundTripForm) {
    EXPECT_EQ(format_float_text(25.0f), "25");
    EXPECT_EQ(format_float_text(1.5f), "1.5");
    EXPECT_EQ(format_float_text(0.1f), "0.1");
    EXPECT_EQ(format_float_text(-3.25f), "-3.25");
    // The round trip must be exact, even for 1/3, a value near the smallest listed, and one near
    // the top of the float range.
    for (float v : {25.0f, 1.5f, 0.1f, 1.0f / 3.0f, 123456.7f, 1e-7f, 3.4e38f})
        EXPECT_EQ(parse_float_text(format_float_text(v)), v) << format_float_text(v);
}

// Each test gets its own empty temp folder, so memories.db starts absent.
class SettingsInDatabase : public test_support::InTempFolder {};

TEST_F(SettingsInDatabase, RunThatEndedOnVfoBIsStoredAsSuch) {
    // Creates memories.db with its settings table before any save.
    init_and_load_memories();
    AppState app = parsed({});
    app.radio.vfo[0].hz = 7100000;
    app.radio.active_vfo = 1;
    app.radio.vfo[1].hz = 21200000;
    // active() is VFO B now, so this sets the same field as the line above.
    app.radio.active().hz = 21200000;
    save_all_settings(app);

    const SettingsMap stored = load_settings();
    EXPECT_EQ(stored.size(), kSettingCount);
    // "frequency" carries the active VFO's frequency (B, 21200000), not VFO A's.
    EXPECT_EQ(stored.at("frequency"), "21200000");
    EXPECT_EQ(stored.at("frequency_a"), "7100000");
    EXPECT_EQ(stored.at("frequency_b"), "21200000");
    EXPECT_EQ(stored.at("active_vfo"), "1");

    // The next start shows VFO B again.
    const AppState next = parsed(stored);
    EXPECT_EQ(next.radio.active().hz, 21200000u);
    EXPECT_EQ(next.radio.vfo[0].hz, 7100000u);
}

TEST_F(SettingsInDatabase, ExitSaveWritesEveryPairInOrder) {
    init_and_load_memories();
    const AppState app = unusual_state();
    save_all_settings(app);
    const Connection db = open_database();
    // Ordering by rowid gives insertion order, so the rows must match settings_pairs in sequence.
    Statement rows = db.prepare("SELECT key, value FROM settings ORDER BY rowid");
    std::vector<std::pair<std::string, std::string>> stored;
    while (rows.step() == SQLITE_ROW) stored.emplace_back(*rows.column_text(0), *rows.column_text(1));
    EXPECT_EQ(stored, settings_pairs(app));
}

TEST_F(SettingsInDatabase, UnusableDatabaseStartsOnDefaults) {
    // 4096 bytes of one repeated filler byte, which is not a database.
    test_support::write_file("memories.db", std::string(4096, '\x5A'));
    // No memories come back from a file that cannot be opened as a database.
    EXPECT_TRUE(init_and_load_memories().empty());
    // Whatever load_settings returns here, it parses to exactly the defaults.
    const AppState app = parsed(load_settings());
    EXPECT_EQ(settings_pairs(app), settings_pairs(parsed({})));
    save_all_settings(app); // silent
    // The save must leave the file byte for byte as it was, neither overwriting nor repairing it.
    EXPECT_EQ(test_support::read_file("memories.db"), std::string(4096, '\x5A'));
}

} // namespace
} // namespace kestrane
