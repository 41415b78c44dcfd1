#include "memory_form.h"

#include "app_state.h"
#include "database/database.h"
#include "database/memories_write.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>


namespace kestrane {

namespace {

constexpr const char* kSaveFailed = "Échec de l'enregistrement : ";
constexpr const char* kDeleteFailed = "Échec de la suppression : ";

bool blank(std::string_view text) {
    return text.find_first_not_of(" \t\n\v\f\r") == std::string_view::npos;
}

// Every write is followed by a reload, so the list shows what the table holds.
void reload(AppState& app) {
    app.memories = init_and_load_memories();
}

void clear_entry(MemoryForm& form) {
    form.name.clear();
    form.frequency_text.clear();
}

// For a decimal number out of a double's range: whether it is too large (its
// decimal exponent is positive) rather than too small.
bool overflows(std::string_view number) {
    if (!number.empty() && number.front() == '-') number.remove_prefix(1);
    const std::size_t e = number.find_first_of("eE");
    const std::string_view mantissa = number.substr(0, e);
    const std::size_t point = mantissa.find('.');
    std::string_view whole = mantissa.substr(0, point);
    while (!whole.empty() && whole.front() == '0') whole.remove_prefix(1);
    long exponent = static_cast<long>(whole.size());
    if (whole.empty() && point != std::string_view::npos) {
        const std::size_t first = mantissa.substr(point + 1).find_first_not_of('0');
        if (first != std::string_view::npos) exponent = -static_cast<long>(first);
    }
    if (e != std::string_view::npos) {
        const char* from = number.data() + e + 1;
        const char* to = number.data() + number.size();
        if (from < to && *from == '+') ++from;
        long power = 0;
        const auto [stop, failed] = std::from_chars(from, to, power);
        if (failed == std::errc::result_out_of_range) return *from != '-';
        return power > -exponent; // exponent + power > 0, without overflow
    }
    return exponent > 0;
}

} // namespace

std::optional<std::uint64_t> parse_frequency_text(std::string_view text) {
    std::string copy(text);
    for (char& c : copy)
        if (c == ',') c = '.';
    double mhz = 0.0;
    const char* end = copy.data() + copy.size();
    // from_chars takes no leading space and no '+', and must use the whole text.
    const auto [stop, error] = std::from_chars(copy.data(), end, mhz);
    if (stop != end) return std::nullopt;
    // A number beyond a double's range is still a number: it underflows towards
    // 0 or overflows to infinity, which from_chars does not tell apart.
    if (error == std::errc::result_out_of_range) {
        const double sign = copy.front() == '-' ? -1.0 : 1.0;
        mhz = overflows(copy) ? sign * std::numeric_limits<double>::infinity() : 0.0;
    } else if (error != std::errc{}) {
        return std::nullopt;
    }
    const double hz = std::trunc(mhz * 1e6);
    if (std::isnan(hz) || hz <= 0.0) return 0;
    // 2^64 is exactly representable; anything at or above it saturates.
    if (hz >= 18446744073709551616.0) return std::numeric_limits<std::uint64_t>::max();
    return static_cast<std::uint64_t>(hz);
}

std::string six_decimal_mhz(std::uint64_t hz) {
    char text[32];
    std::snprintf(text, sizeof text, "%llu.%06llu", static_cast<unsigned long long>(hz / 1000000),
                  static_cast<unsigned long long>(hz % 1000000));
    return text;
}

bool form_valid(const MemoryForm& form) {
    return parse_frequency_text(form.frequency_text).has_value() && !blank(form.category) &&
           !blank(form.name);
}

void submit_memory_form(AppState& app) {
    MemoryForm& form = app.memory_form;
    const auto hz = parse_frequency_text(form.frequency_text);
    if (!hz || !form_valid(form)) return;
    const auto error = form.editing_id ? update_memory(*form.editing_id, form.category, form.name, *hz,
                                                       form.mode, form.is_data, form.filter, form.preamp)
                                       : insert_memory(form.category, form.name, *hz, form.mode, form.is_data,
                                                       form.filter, form.preamp);
    reload(app);
    if (error) {
        // The operator's entry stays, to be saved again once the database allows it.
        form.error = kSaveFailed + *error;
        return;
    }
    form.error.clear();
    form.editing_id.reset();
    clear_entry(form);
}

void edit_memory(AppState& app, const Memory& memory) {
    MemoryForm& form = app.memory_form;
    form.editing_id = memory.id;
    form.category = memory.category;
    form.name = memory.name;
    form.frequency_text = six_decimal_mhz(memory.frequency);
    form.mode = memory.mode;
    form.is_data = memory.is_data;
    form.filter = memory.filter;
    form.preamp = memory.preamp;
    form.error.clear();
}

void cancel_memory_edit(AppState& app) {
    MemoryForm& form = app.memory_form;
    form.editing_id.reset();
    form.error.clear();
    clear_entry(form);
}

void remove_memory(AppState& app, std::int32_t id) {
    MemoryForm& form = app.memory_form;
    const auto error = delete_memory(id);
    reload(app);
    if (error) {
        form.error = kDeleteFailed + *error;
        return;
    }
    form.error.clear();
    // Saving the edit now would update no row and lose it: the fields stay, as a new memory.
    if (form.editing_id == id) form.editing_id.reset();
}

void capture_live_state(AppState& app) {
    MemoryForm& form = app.memory_form;
    form.frequency_text = six_decimal_mhz(app.frequency);
    form.mode = app.mode;
    form.is_data = app.is_data_mode;
    form.filter = app.filter;
    form.preamp = app.preamp;
}

} // namespace kestrane
