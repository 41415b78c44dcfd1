/*
 * Backs the memory form: reading and writing MHz text, checking the fields, and saving, editing
 * and deleting memories in the database. Each write reloads app.memories and bumps
 * memories_revision whatever its outcome, and any failure goes to form.error. editing_id chooses
 * between update and insert, and is cleared when the edit ends or the row it names is gone.
 * Deletion takes two steps: ask_remove_memory holds a copy of the memory, and
 * confirm_remove_memory or cancel_remove_memory ends the question.
 */
#include "memory_form.h"

#include "app_state.h"
#include "database/database.h"
#include "database/memories_write.h"
#include "database/memory_rules.h"

#include "support/decimal_number.h"

#include <cstdio>

namespace kestrane {

namespace {

// Hz in a MHz text: six decimals.
constexpr unsigned kMegahertzDecimals = 6;
constexpr const char* kSaveFailed = "Échec de l'enregistrement : ";
constexpr const char* kDeleteFailed = "Échec de la suppression : ";

// Every write is followed by a reload, so the list shows what the table holds.
void reload(AppState& app) {
    app.memories = init_and_load_memories();
    ++app.memories_revision;
}

void clear_entry(MemoryForm& form) {
    form.name.clear();
    form.frequency_text.clear();
}

} // namespace

std::optional<std::uint64_t> parse_frequency_text(std::string_view text) {
    // Scaled by six decimals, so the result is in Hz.
    return parse_scaled_decimal(text, kMegahertzDecimals);
}

std::string six_decimal_mhz(std::uint64_t hz) {
    char text[32];
    // Integer division and remainder avoid floating-point rounding: 14074000 prints as 14.074000.
    std::snprintf(text, sizeof text, "%llu.%06llu", static_cast<unsigned long long>(hz / 1000000),
                  static_cast<unsigned long long>(hz % 1000000));
    return text;
}

bool form_valid(const MemoryForm& form) {
    const auto hz = parse_frequency_text(form.frequency_text);
    // The frequency must fit the radio with the chosen filter and preamp; a blank category or name
    // fails.
    return hz && fits_the_radio(*hz, form.filter, form.preamp) && !blank_text(form.category) &&
           !blank_text(form.name);
}

void submit_memory_form(AppState& app) {
    MemoryForm& form = app.memory_form;
    const auto hz = parse_frequency_text(form.frequency_text);
    // form_valid parses the text again; hz is kept here for the write.
    if (!hz || !form_valid(form)) return;
    const auto error = form.editing_id ? update_memory(*form.editing_id, form.category, form.name, *hz,
                                                       form.mode, form.is_data, form.filter, form.preamp)
                                       : insert_memory(form.category, form.name, *hz, form.mode, form.is_data,
                                                       form.filter, form.preamp);
    // The reload comes before the error check, so the list matches the table even after a failed
    // write.
    reload(app);
    if (error) {
        // The operator's entry stays, to be saved again once the database allows it.
        form.error = kSaveFailed + *error;
        // Its row has gone: the fields stay as a new memory, so the next click adds them.
        if (*error == kMemoryGone) {
            form.error += " ; ses champs restent, à ajouter comme nouvelle mémoire.";
            form.editing_id.reset();
        }
        return;
    }
    form.error.clear();
    form.editing_id.reset();
    // Only name and frequency are cleared; category, mode, data, filter and preamp stay for the
    // next entry.
    clear_entry(form);
}

void edit_memory(AppState& app, const Memory& memory) {
    MemoryForm& form = app.memory_form;
    form.editing_id = memory.id;
    form.category = memory.category;
    form.name = memory.name;
    // Written with six decimals, which parse_frequency_text reads back as the same Hz value.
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

void ask_remove_memory(AppState& app, const Memory& memory) {
    app.memory_to_delete = memory;
}

void confirm_remove_memory(AppState& app) {
    if (!app.memory_to_delete) return;
    const std::int32_t id = app.memory_to_delete->id;
    // The question is cleared before the delete, so remove_question returns empty even when the
    // delete fails.
    app.memory_to_delete.reset();
    remove_memory(app, id);
}

void cancel_remove_memory(AppState& app) {
    app.memory_to_delete.reset();
}

std::string remove_question(const AppState& app) {
    if (!app.memory_to_delete) return {};
    return "Supprimer « " + app.memory_to_delete->name + " » ?";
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
    // Frequency, mode, data and filter come from the active VFO and preamp from the radio;
    // category and name are left as typed.
    form.frequency_text = six_decimal_mhz(app.radio.active().hz);
    form.mode = app.radio.active().mode;
    form.is_data = app.radio.active().data;
    form.filter = app.radio.active().filter;
    form.preamp = app.radio.preamp;
}

} // namespace kestrane
