// The memory manager's edit form: its record, the frequency text, validity and
// what its buttons and the list's edit and delete buttons do.
#pragma once

#include "database/memory.h"
#include "database/preset_memories.h"
#include "radio/mode.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kestrane {

struct AppState;

struct MemoryForm {
    std::string category{kCategoryBroadcast};
    std::string name;
    std::string frequency_text; // MHz as typed
    Mode mode = Mode::Am;
    bool is_data = false;
    std::uint8_t filter = 1;
    std::uint8_t preamp = 0;
    std::optional<std::int32_t> editing_id; // none: the form adds a new memory
    // Why the last write failed; shown in red until a write succeeds or an edit starts.
    std::string error;
};

// The small buttons beside the category field.
struct CategoryPick {
    const char* label;
    std::string_view category;
};
inline constexpr std::array<CategoryPick, 4> kCategoryPicks{{
    {"Urgence", kCategoryEmergency},
    {"SWL", kCategoryBroadcast},
    {"Aéro", kCategoryAviation},
    {"Heure", kCategoryTimeSignals},
}};

// MHz text to Hz, exactly: the one decimal grammar (support/decimal_number.h, a
// comma is a decimal point, nothing is trimmed), digits beyond the sixth decimal
// cut; negative gives 0, beyond the 64-bit range the largest value. nullopt when
// the text is not a number.
std::optional<std::uint64_t> parse_frequency_text(std::string_view text);

// Hz as MHz with exactly six decimals, the form's frequency text (14.074000).
std::string six_decimal_mhz(std::uint64_t hz);

// The frequency parses and is one the radio tunes, filter and preamp are the
// radio's, and category and name are not blank.
bool form_valid(const MemoryForm& form);

// "➕ Ajouter à la Base" or "Enregistrer les Modifications": writes the form,
// reloads the list, and on success clears name and frequency (and leaves edit
// mode). On failure the form keeps everything and carries the error; when the
// edited row has gone, the fields stay as a new memory (edit mode left).
void submit_memory_form(AppState& app);

// "✏": the row into the form, in edit mode.
void edit_memory(AppState& app, const Memory& memory);

// "Annuler": leaves edit mode, clears name and frequency; writes nothing.
void cancel_memory_edit(AppState& app);

// "🗑": asks first ("Supprimer « name » ?"), remembering the memory.
void ask_remove_memory(AppState& app, const Memory& memory);
// The question answered: "Supprimer" deletes, "Annuler" does nothing.
void confirm_remove_memory(AppState& app);
void cancel_remove_memory(AppState& app);
// The question's text for the memory waiting, empty when none.
std::string remove_question(const AppState& app);

// Deletes and reloads. The memory being edited leaves edit mode with the fields
// kept, so they can be added again as a new memory.
void remove_memory(AppState& app, std::int32_t id);

// "Capturer l'état actuel": the live frequency, mode, DATA flag, filter and preamp into the form.
void capture_live_state(AppState& app);

} // namespace kestrane
