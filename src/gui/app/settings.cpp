#include "settings.h"

#include "actions.h"
#include "connection.h"
#include "radio/frequency_range.h"
#include "radio/levels.h"
#include "scope/palettes.h"
#include "scope_controls.h"
#include "support/integer_text.h"
#include "vfo_ops.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <limits>
#include <type_traits>
#include <variant>

namespace kestrane {

namespace {

// Text defaults are compile-time views; every other default is the field's own type.
template <class T>
using DefaultValue = std::conditional_t<std::is_same_v<T, std::string>, std::string_view, T>;

// Defaults that are not a constant.
struct SameAs {
    std::string_view key; // the value just read for this earlier key
};
struct FirstPortOr {
    std::string_view text; // the first serial port listed, else this
};

template <class T> struct Fallback {
    DefaultValue<T> value{};
    std::string_view same_as{};
    bool first_port = false;

    constexpr Fallback(DefaultValue<T> v) : value(v) {}
    constexpr Fallback(SameAs s) : same_as(s.key) {}
    constexpr Fallback(FirstPortOr f) : value(f.text), first_port(true) {} // text keys only
};

// The values a key may hold beyond its type's own range: the rule the panel's
// controls keep to. A stored or imported value that breaks it is taken as malformed.
template <class T> using Rule = bool (*)(const T&);

template <class T, T Min, T Max> constexpr bool within(const T& value) {
    return value >= Min && value <= Max;
}
constexpr bool radio_frequency(const std::uint64_t& hz) {
    return in_frequency_range(hz);
}
constexpr bool filter_number(const std::uint8_t& filter) {
    return filter >= 1 && filter <= 3;
}
constexpr bool listed_baud_rate(const std::uint32_t& rate) {
    return std::find(kBaudRates.begin(), kBaudRates.end(), rate) != kBaudRates.end();
}
// A place value of the digit row, as a click on a digit sets it.
bool digit_step_value(const std::uint64_t& step) {
    for (std::uint64_t place = 1; place <= digit_step(0); place *= 10)
        if (step == place) return true;
    return false;
}
constexpr auto level = within<std::uint8_t, 0, radio::kLevelTop>;
constexpr auto scope_span = within<std::uint32_t, kSpanChoices.front().span, kSpanChoices.back().span>;
constexpr auto palette = within<std::uint8_t, 0, kPaletteChoices.size() - 1>;
// The bounds of the scope window's two sliders.
constexpr auto waterfall_offset = within<float, 0.0f, 150.0f>;
constexpr auto waterfall_gain = within<float, 0.5f, 5.0f>;
// Ports below 1024 need root, and a port is 16 bits.
constexpr auto user_port = within<std::uint32_t, kMinCatPort, kMaxCatPort>;

// A field of AppState, reached through a chain of members (app.scope.span), with
// its fallback and the rule its values keep (none: any value of its type).
// A key without ref is written but not read back: it stands for another field
// (the active VFO's) and only gives the per-VFO keys their fallback.
template <class T> struct Field {
    using Value = T;
    T& (*ref)(AppState&);
    const T& (*get)(const AppState&);
    Fallback<T> fallback;
    Rule<T> valid = nullptr;
};

using AnyField = std::variant<Field<std::string>, Field<std::uint8_t>, Field<std::uint32_t>,
                              Field<std::uint64_t>, Field<bool>, Field<Mode>, Field<float>>;

struct SettingKey {
    std::string_view key;
    AnyField field; // its type is the field's own
};

// The field at the end of a chain of members: member<&AppState::scope, &ScopeState::span>(app).
template <auto First, auto... Rest> constexpr auto& member(auto& object) {
    if constexpr (sizeof...(Rest) == 0)
        return object.*First;
    else
        return member<Rest...>(object.*First);
}

template <auto... Members>
using MemberType = std::remove_cvref_t<decltype(member<Members...>(std::declval<AppState&>()))>;

template <auto... Members>
constexpr SettingKey setting(std::string_view key, Fallback<MemberType<Members...>> fallback,
                             Rule<MemberType<Members...>> valid = nullptr) {
    using T = MemberType<Members...>;
    return {key, Field<T>{[](AppState& app) -> T& { return member<Members...>(app); },
                          [](const AppState& app) -> const T& { return member<Members...>(app); }, fallback,
                          valid}};
}

// The radio's keys default to the record's own defaults.
inline constexpr RadioState kRadioDefaults{};
inline constexpr Vfo kVfoDefaults{};

template <auto Member>
constexpr SettingKey radio_setting(std::string_view key,
                                   Rule<std::remove_cvref_t<decltype(kRadioDefaults.*Member)>> valid = nullptr) {
    return setting<&AppState::radio, Member>(key, kRadioDefaults.*Member, valid);
}

// One VFO's field (frequency_a: vfo[0].hz).
template <std::size_t Index, auto Member>
constexpr SettingKey vfo_setting(std::string_view key,
                                 Fallback<std::remove_cvref_t<decltype(kVfoDefaults.*Member)>> fallback,
                                 Rule<std::remove_cvref_t<decltype(kVfoDefaults.*Member)>> valid = nullptr) {
    using T = std::remove_cvref_t<decltype(kVfoDefaults.*Member)>;
    return {key, Field<T>{[](AppState& app) -> T& { return app.radio.vfo[Index].*Member; },
                          [](const AppState& app) -> const T& { return app.radio.vfo[Index].*Member; }, fallback,
                          valid}};
}

// The active VFO's field, as the older files have it (frequency): saved, and read
// only as the fallback of the per-VFO keys.
template <auto Member>
constexpr SettingKey active_vfo_setting(std::string_view key,
                                        Rule<std::remove_cvref_t<decltype(kVfoDefaults.*Member)>> valid = nullptr) {
    using T = std::remove_cvref_t<decltype(kVfoDefaults.*Member)>;
    return {key, Field<T>{nullptr, [](const AppState& app) -> const T& { return app.radio.active().*Member; },
                          kVfoDefaults.*Member, valid}};
}

// Write order. The parse runs in the same order, so the keys that others default to
// (frequency, mode, filter, is_data_mode) are read before the per-VFO keys.
constexpr std::array<SettingKey, kSettingCount> kSettings = {
    setting<&AppState::link, &Link::port_name>("port_name", FirstPortOr{"COM3"}),
    setting<&AppState::link, &Link::baud_rate>("baud_rate", 115200, listed_baud_rate),
    active_vfo_setting<&Vfo::hz>("frequency", radio_frequency),
    active_vfo_setting<&Vfo::mode>("mode"),
    active_vfo_setting<&Vfo::filter>("filter", filter_number),
    active_vfo_setting<&Vfo::data>("is_data_mode"),
    setting<&AppState::vfo_step>("vfo_step", 10, digit_step_value),
    radio_setting<&RadioState::af_gain>("af_gain", level),
    radio_setting<&RadioState::rf_gain>("rf_gain", level),
    radio_setting<&RadioState::squelch>("squelch", level),
    radio_setting<&RadioState::mic_gain>("mic_gain", level),
    radio_setting<&RadioState::rf_power>("rf_power", level),
    radio_setting<&RadioState::comp_level>("comp_level", level),
    radio_setting<&RadioState::monitor_level>("monitor_level", level),
    radio_setting<&RadioState::preamp>("preamp", within<std::uint8_t, 0, 2>),
    radio_setting<&RadioState::attenuator>("attenuator"),
    radio_setting<&RadioState::agc>("agc", within<std::uint8_t, 1, 3>),
    radio_setting<&RadioState::tuner>("tuner"),
    radio_setting<&RadioState::noise_blanker>("noise_blanker"),
    radio_setting<&RadioState::noise_reduction>("noise_reduction"),
    radio_setting<&RadioState::noise_blanker_level>("noise_blanker_level", level),
    radio_setting<&RadioState::noise_reduction_level>("noise_reduction_level", level),
    setting<&AppState::scope, &ScopeState::show_window>("scope_show_window", false),
    setting<&AppState::scope, &ScopeState::enabled>("scope_enabled", false),
    setting<&AppState::scope, &ScopeState::span>("scope_span", 50000, scope_span),
    setting<&AppState::scope, &ScopeState::waterfall_offset>("scope_waterfall_offset", 25.0f,
                                                             waterfall_offset),
    setting<&AppState::scope, &ScopeState::waterfall_gain>("scope_waterfall_gain", 1.0f, waterfall_gain),
    setting<&AppState::scope, &ScopeState::waterfall_palette>("scope_waterfall_palette", 0, palette),
    setting<&AppState::scope, &ScopeState::waterfall_width>("scope_waterfall_width", 475),
    setting<&AppState::scope, &ScopeState::waterfall_height>("scope_waterfall_height", 100),
    setting<&AppState::scope, &ScopeState::station_names>("scope_station_names", true),
    setting<&AppState::scope, &ScopeState::memory_names>("scope_memory_names", true),
    setting<&AppState::tx_lock>("tx_lock", false),
    radio_setting<&RadioState::usb_rx_level>("usb_rx_level", level),
    radio_setting<&RadioState::usb_tx_level>("usb_tx_level", level),
    radio_setting<&RadioState::active_vfo>("active_vfo"),
    radio_setting<&RadioState::split>("split_active"),
    vfo_setting<0, &Vfo::hz>("frequency_a", SameAs{"frequency"}, radio_frequency),
    vfo_setting<1, &Vfo::hz>("frequency_b", SameAs{"frequency"}, radio_frequency),
    vfo_setting<0, &Vfo::mode>("mode_a", SameAs{"mode"}),
    vfo_setting<1, &Vfo::mode>("mode_b", SameAs{"mode"}),
    vfo_setting<0, &Vfo::filter>("filter_a", SameAs{"filter"}, filter_number),
    vfo_setting<1, &Vfo::filter>("filter_b", SameAs{"filter"}, filter_number),
    vfo_setting<0, &Vfo::data>("is_data_mode_a", SameAs{"is_data_mode"}),
    vfo_setting<1, &Vfo::data>("is_data_mode_b", SameAs{"is_data_mode"}),
    setting<&AppState::cat, &CatPort::enabled>("cat_server_enabled", false),
    setting<&AppState::cat, &CatPort::port>("cat_server_port", kCatDefaultPort, user_port),
    setting<&AppState::connect_pushes_settings>("connect_pushes_settings", false),
};

constexpr std::size_t index_of(std::string_view key) {
    for (std::size_t i = 0; i < kSettings.size(); ++i)
        if (kSettings[i].key == key) return i;
    return kSettings.size();
}

// Keys are unique, and a default taken from another key names an earlier key of
// the same type.
constexpr bool table_is_consistent() {
    for (std::size_t i = 0; i < kSettings.size(); ++i) {
        if (index_of(kSettings[i].key) != i) return false;
        const bool ok = std::visit(
            [&](const auto& field) {
                using T = typename std::remove_cvref_t<decltype(field)>::Value;
                if (field.fallback.same_as.empty()) return true;
                const std::size_t source = index_of(field.fallback.same_as);
                return source < i && std::holds_alternative<Field<T>>(kSettings[source].field);
            },
            kSettings[i].field);
        if (!ok) return false;
    }
    return true;
}
static_assert(table_is_consistent());

template <class T> T read_value(std::string_view text, const T& fallback) {
    if constexpr (std::is_same_v<T, std::string>)
        return std::string(text);
    else if constexpr (std::is_same_v<T, bool>)
        return parse_bool_text(text);
    else if constexpr (std::is_same_v<T, Mode>)
        return parse_mode_text(text);
    else if constexpr (std::is_same_v<T, float>)
        return parse_float_text(text).value_or(fallback);
    else {
        static_assert(std::is_unsigned_v<T>, "settings numbers are unsigned");
        return parse_integer<T>(text).value_or(fallback);
    }
}

// The stored text as a value the key may hold, else `fallback`.
template <class T> T parse_value(std::string_view text, const T& fallback, Rule<T> valid) {
    T value = read_value(text, fallback);
    if (valid != nullptr && !valid(value)) return fallback;
    return value;
}

template <class T> std::string format_value(const T& value) {
    if constexpr (std::is_same_v<T, std::string>)
        return value;
    else if constexpr (std::is_same_v<T, bool>)
        return value ? "1" : "0";
    else if constexpr (std::is_same_v<T, Mode>)
        return std::string(mode_text(value));
    else if constexpr (std::is_same_v<T, float>)
        return format_float_text(value);
    else
        return std::to_string(value);
}

template <class T> const Field<T>& source_of(const Fallback<T>& fallback) {
    return std::get<Field<T>>(kSettings[index_of(fallback.same_as)].field);
}

template <class T>
T fallback_value(const AppState& app, const Fallback<T>& fallback, const SettingsMap& stored) {
    if (!fallback.same_as.empty()) {
        // The value stored for the other key, as that key itself would read it.
        const Field<T>& source = source_of(fallback);
        T value = fallback_value(app, source.fallback, stored);
        const auto found = stored.find(std::string(fallback.same_as));
        return found == stored.end() ? value : parse_value(found->second, value, source.valid);
    }
    if constexpr (std::is_same_v<T, std::string>) {
        if (fallback.first_port && !app.link.available_ports.empty()) return app.link.available_ports.front();
        return std::string(fallback.value);
    } else {
        return fallback.value;
    }
}

} // namespace

std::optional<float> parse_float_text(std::string_view text) {
    if (text.starts_with('+')) {
        text.remove_prefix(1);
        if (text.starts_with('-')) return std::nullopt;
    }
    if (text.empty()) return std::nullopt;
    float value = 0;
    const auto [end, error] =
        std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::general);
    // "inf" and "nan" read as numbers here, but would poison every pixel of the waterfall.
    if (error != std::errc{} || end != text.data() + text.size() || !std::isfinite(value))
        return std::nullopt;
    return value;
}

bool parse_bool_text(std::string_view text) {
    return text == "1";
}

Mode parse_mode_text(std::string_view text) {
    return mode_from_text(text).value_or(Mode::Usb);
}

std::string format_float_text(float value) {
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

void correct_waterfall_size(ScopeState& scope) {
    if (scope.waterfall_width == 0) scope.waterfall_width = 475;
    if (scope.waterfall_height == 0) scope.waterfall_height = 100;
    scope.waterfall_width = std::min(scope.waterfall_width, kMaxWaterfallWidth);
    scope.waterfall_height = std::min(scope.waterfall_height, kMaxWaterfallHeight);
    scope.waterfall_height = std::min(scope.waterfall_height, kMaxWaterfallPixels / scope.waterfall_width);
}

namespace {

void correct_and_load(AppState& app) {
    correct_waterfall_size(app.scope);
}

bool is_active_vfo_key(const AppState& app, std::string_view key) {
    return key.ends_with(app.radio.active_index() == 0 ? "_a" : "_b");
}

} // namespace

void parse_settings(AppState& app, const SettingsMap& stored) {
    for (const SettingKey& setting : kSettings) {
        std::visit(
            [&](const auto& field) {
                if (!field.ref) return;
                auto fallback = fallback_value(app, field.fallback, stored);
                const auto found = stored.find(std::string(setting.key));
                field.ref(app) = found == stored.end() ? std::move(fallback)
                                                       : parse_value(found->second, fallback, field.valid);
            },
            setting.field);
    }
    correct_and_load(app);
}

void apply_settings(AppState& app, const SettingsMap& values) {
    for (const SettingKey& setting : kSettings) {
        std::visit(
            [&](const auto& field) {
                if (!field.ref) return;
                const auto found = values.find(std::string(setting.key));
                if (found != values.end()) {
                    field.ref(app) = parse_value(found->second, field.get(app), field.valid);
                } else if (!field.fallback.same_as.empty() && is_active_vfo_key(app, setting.key)) {
                    // An older file's active-VFO key goes to the VFO now active.
                    const auto source = values.find(std::string(field.fallback.same_as));
                    if (source != values.end())
                        field.ref(app) = parse_value(source->second, source_of(field.fallback).get(app), source_of(field.fallback).valid);
                }
            },
            setting.field);
    }
    correct_and_load(app);
}

std::vector<std::pair<std::string, std::string>> settings_pairs(const AppState& app) {
    std::vector<std::pair<std::string, std::string>> pairs;
    pairs.reserve(kSettings.size());
    for (const SettingKey& setting : kSettings)
        std::visit([&](const auto& field) { pairs.emplace_back(setting.key, format_value(field.get(app))); },
                   setting.field);
    return pairs;
}

std::optional<std::string> save_all_settings(const AppState& app) {
    return save_settings(settings_pairs(app));
}

} // namespace kestrane
