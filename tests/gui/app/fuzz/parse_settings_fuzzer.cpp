// The settings as stored, any keys and any values ("key=value" lines; a key that
// is a number names the stored key at that place). What must hold, key by key: a
// value its type does not read takes the key's default, one it reads is kept as
// its own text form or, outside the key's range, takes the default (sizes within
// their bounds), a text is kept as it is; for the whole map: the sizes and port within bounds, and the values
// written back read back the same.
#include "gui/app/app_state.h"
#include "gui/app/settings.h"
#include "helpers/fuzz_target.h"
#include "support/integer_text.h"

#include <map>
#include <unordered_map>

namespace {

using namespace kestrane;
using Pairs = std::map<std::string, std::string>;

Pairs parsed(const SettingsMap& stored) {
    AppState app;
    parse_settings(app, stored);
    const auto pairs = settings_pairs(app);
    return Pairs(pairs.begin(), pairs.end());
}

// What one stored key alone reads as (the check of each key runs this, so it
// skips building the whole map).
std::string read_alone(const std::string& key, const std::string& value) {
    AppState app;
    parse_settings(app, {{key, value}});
    for (auto& [name, text] : settings_pairs(app))
        if (name == key) return std::move(text);
    return {};
}

// The same, remembered: a pair reads the same each time, and most of an input's
// lines are those of the input it was mutated from.
const std::string& parsed_alone(const std::string& key, const std::string& value) {
    static std::unordered_map<std::string, std::string> known;
    if (known.size() > 100'000) known.clear();
    std::string pair = key;
    pair.append(1, '\0').append(value);
    const auto found = known.find(pair);
    if (found != known.end()) return found->second;
    return known.emplace(std::move(pair), read_alone(key, value)).first->second;
}

enum class Kind { Text, Bool, Mode, Float, Unsigned };

// Each key's kind, found from how it reads a few values.
struct Keys {
    Pairs defaults = parsed({});
    std::vector<std::string> names;
    std::map<std::string, Kind> kinds;
    Keys() {
        for (const auto& entry : defaults) {
            const std::string& key = entry.first;
            names.push_back(key);
            const auto reads = [&](const char* text) { return parsed_alone(key, text) == text; };
            // Only a flag reads "1" but not "+1".
            kinds[key] = reads("\x01z")                                                 ? Kind::Text
                         : reads("LSB")                                                 ? Kind::Mode
                         : reads("0.5")                                                 ? Kind::Float
                         : reads("1") && !reads("+1") && parsed_alone(key, "+1") == "0" ? Kind::Bool
                                                                                        : Kind::Unsigned;
        }
    }
};

bool bounded(const std::string& key) {
    return key == "scope_waterfall_width" || key == "scope_waterfall_height" || key == "cat_server_port";
}

void check_one(const Keys& keys, const std::string& key, const std::string& value) {
    // The key named in the message: the input alone does not say which failed.
    std::string message;
    const auto fuzz_require = [&](bool holds, const char* what) {
        if (!holds) fuzz::fuzz_require(false, (message = key + ": " + what).c_str());
    };
    const std::string& got = parsed_alone(key, value);
    const std::string& fallback = keys.defaults.at(key);
    switch (keys.kinds.at(key)) {
    case Kind::Text:
        fuzz_require(got == value, "a text setting was not kept as stored");
        break;
    case Kind::Bool:
        fuzz_require(got == (value == "1" ? "1" : "0"), "a flag not 1 exactly for \"1\" only");
        break;
    case Kind::Mode:
        fuzz_require(got == std::string(mode_text(mode_from_text(value).value_or(Mode::Usb))),
                     "a mode misread");
        break;
    case Kind::Float: {
        const auto number = parse_float_text(value);
        fuzz_require(got == fallback || (number && got == format_float_text(*number)),
                     "a number misread or not defaulted");
        break;
    }
    case Kind::Unsigned: {
        const auto number = parse_integer<std::uint64_t>(value);
        if (!number)
            fuzz_require(got == fallback, "a value that does not read did not take the default");
        else if (*number <= 255 && !bounded(key))
            fuzz_require(got == std::to_string(*number) || got == fallback, "a number misread");
        break;
    }
    }
}

} // namespace

KESTRANE_FUZZ_TARGET(parse_settings) {
    static const Keys keys;
    SettingsMap stored;
    std::string_view text = fuzz::as_text(in);
    while (!text.empty()) {
        const auto end = text.find('\n');
        const std::string_view line = text.substr(0, end);
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        const auto equals = line.find('=');
        std::string key(line.substr(0, equals));
        const std::string value(equals == std::string_view::npos ? std::string_view()
                                                                 : line.substr(equals + 1));
        if (const auto n = parse_integer<std::uint64_t>(key, 1000)) key = keys.names[*n % keys.names.size()];
        stored[key] = value;
    }
    for (const auto& [key, value] : stored)
        if (keys.kinds.contains(key)) check_one(keys, key, value);

    const Pairs once = parsed(stored);
    const SettingsMap written(once.begin(), once.end());
    fuzz_require(parsed(written) == once, "settings written back read back differently");
    const auto width = std::stoull(once.at("scope_waterfall_width"));
    const auto height = std::stoull(once.at("scope_waterfall_height"));
    const auto port = std::stoull(once.at("cat_server_port"));
    fuzz_require(width >= 1 && width <= kMaxWaterfallWidth && height >= 1 && height <= kMaxWaterfallHeight &&
                     width * height <= kMaxWaterfallPixels,
                 "a waterfall size out of bounds");
    fuzz_require(port >= kMinCatPort && port <= kMaxCatPort, "a CAT port out of bounds");
}
