// The memory form's logic on the application record, with a real memories.db
// in a temporary folder.
#include "database/database.h"
#include "database/memories_write.h"
#include "database/preset_memories.h"
#include "gui/app/memory_form.h"
#include "helpers/panels_probe.h"
#include "helpers/temp_folder.h"

#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <string>
#include <utility>

namespace kestrane {
namespace {

// Parsing saturates to this for values too large to store.
constexpr auto kMax = std::numeric_limits<std::uint64_t>::max();

TEST(FrequencyText, ParsesMegahertzWithCommaOrPointWithoutTrimmingAndSaturates) {
    struct Case {
        const char* text;
        std::optional<std::uint64_t> hz;
    };
    // Comma or point may mark the decimals, and a leading plus and leading zeros are accepted.
    // Surrounding spaces, letters, several separators and exponent forms are refused. Negative
    // values clamp to 0. "18446744073709.551615" MHz is exactly the 64-bit maximum in Hz, so
    // anything larger saturates to it.
    const Case cases[] = {
        {"7,0740", 7074000},
        {"14.074", 14074000},
        {"14,074", 14074000},
        {"+7.074", 7074000},
        {"4.1", 4100000},
        {"16.4", 16400000},
        {"29.999999", 29999999},
        // Digits beyond the sixth decimal are cut, never rounded.
        {"7.0745678", 7074567},
        {"0.0000009", 0},
        {"50", 50000000},
        {"5.", 5000000},
        {".5", 500000},
        {"0000000000000000000000007.074", 7074000},
        {" 7.074", std::nullopt},
        {"7.074 ", std::nullopt},
        {"", std::nullopt},
        {"abc", std::nullopt},
        {".", std::nullopt},
        {"-", std::nullopt},
        {"+-1", std::nullopt},
        {"7.0.1", std::nullopt},
        {"7,0.1", std::nullopt},
        {"14,074,000", std::nullopt},
        {"0x10", std::nullopt},
        {"7 MHz", std::nullopt},
        // Not a frequency anyone types: refused rather than stored as 0 Hz or the 64-bit maximum.
        {"1e1", std::nullopt},
        {"nan", std::nullopt},
        {"inf", std::nullopt},
        {"-1", 0},
        {"-0.5", 0},
        {"-99999999999999999999999", 0},
        {"18446744073709.551615", kMax},
        {"18446744073709.551616", kMax},
        {"18446744073709.5516159", kMax},
        {"99999999999999999999999", kMax},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(parse_frequency_text(c.text), c.hz);
    }
}

// The shortest text of a whole number of kHz in MHz: 4100 kHz is "4.1", 14074 kHz "14.074".
std::string shortest_mhz(std::uint64_t khz, char point) {
    // Adding 1000 pads the kHz remainder to three digits before the leading 1 is dropped. For 14
    // 074 this gives "074", so "14.074". For 4100, "100" is trimmed to "1", giving "4.1". For 30
    // 000, "000" is trimmed away entirely, giving "30".
    std::string text = std::to_string(khz / 1000);
    std::string fraction = std::to_string(1000 + khz % 1000).substr(1);
    while (!fraction.empty() && fraction.back() == '0') fraction.pop_back();
    if (!fraction.empty()) text += point + fraction;
    return text;
}

TEST(FrequencyText, EveryWholeKilohertzOfTheHfRangeIsExact) {
    // Every kHz from 1.8 to 30 MHz is tried in three spellings. ASSERT stops at the first miss
    // instead of reporting thousands.
    for (std::uint64_t khz = 1800; khz <= 30000; ++khz) {
        const std::uint64_t hz = khz * 1000;
        for (const std::string& text : {shortest_mhz(khz, '.'), shortest_mhz(khz, ','), six_decimal_mhz(hz)})
            ASSERT_EQ(parse_frequency_text(text), hz) << text;
    }
}

TEST(FrequencyText, SixDecimalsForTheForm) {
    // The form always shows six decimals, so 30 000 Hz is "0.030000".
    EXPECT_EQ(six_decimal_mhz(14074000), "14.074000");
    EXPECT_EQ(six_decimal_mhz(7074001), "7.074001");
    EXPECT_EQ(six_decimal_mhz(30000), "0.030000");
    EXPECT_EQ(six_decimal_mhz(0), "0.000000");
    // What the form shows reads back as the same frequency.
    for (std::uint64_t hz : {1u, 999999u, 14074000u, 74800000u, 5505000u})
        EXPECT_EQ(parse_frequency_text(six_decimal_mhz(hz)), hz);
}

TEST(FormValidity, NeedsARadioFrequencyFilterAndPreampAndACategoryAndANameThatAreNotBlank) {
    struct Case {
        const char* category;
        const char* name;
        const char* frequency;
        bool valid;
    };
    // Name and category count as blank when they hold only whitespace. The frequency must parse
    // with no surrounding spaces and fall within 0.03 to 74.8 MHz, the limits the tuning tests
    // enforce.
    const Case cases[] = {
        {"Essais", "Balise", "14.074", true},
        {"Essais", "  Balise  ", "14,074", true},
        {"Essais", "   ", "14.074", false},
        {"Essais", "\t", "14.074", false},
        {"Essais", "", "14.074", false},
        {"  ", "Balise", "14.074", false},
        {"", "Balise", "14.074", false},
        {"Essais", "Balise", " 14.074", false},
        {"Essais", "Balise", "", false},
        {"Essais", "Balise", "-1", false},
        // The frequencies the radio tunes, as a recall would send them.
        {"Essais", "Balise", "0.03", true},
        {"Essais", "Balise", "0.029999", false},
        {"Essais", "Balise", "74.8", true},
        {"Essais", "Balise", "74.800001", false},
        {"Essais", "Balise", "0", false},
        {"Essais", "Balise", "9223372036854.775807", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.category) + "|" + c.name + "|" + c.frequency);
        MemoryForm form;
        form.category = c.category;
        form.name = c.name;
        form.frequency_text = c.frequency;
        EXPECT_EQ(form_valid(form), c.valid);
    }
    // A memory another program stored, opened for editing: saved again only once its values are the radio's.
    const struct {
        std::uint8_t filter, preamp;
        bool valid;
    } values[] = {{1, 0, true}, {3, 2, true}, {0, 0, false}, {4, 0, false}, {255, 0, false}, {1, 3, false}};
    for (const auto& v : values) {
        MemoryForm form;
        form.name = "Balise";
        form.frequency_text = "14.074";
        form.filter = v.filter;
        form.preamp = v.preamp;
        EXPECT_EQ(form_valid(form), v.valid) << int(v.filter) << " " << int(v.preamp);
    }
}

TEST(MemoryFormRecord, StartsAsAnEmptyBroadcastEntry) {
    const MemoryForm form;
    // A fresh form defaults to the broadcast category in AM, filter 1, preamp 0, with no memory
    // being edited.
    EXPECT_EQ(form.category, "📻 RADIODIFFUSION (SWL)");
    EXPECT_TRUE(form.name.empty());
    EXPECT_TRUE(form.frequency_text.empty());
    EXPECT_EQ(form.mode, Mode::Am);
    EXPECT_FALSE(form.is_data);
    EXPECT_EQ(form.filter, 1);
    EXPECT_EQ(form.preamp, 0);
    EXPECT_FALSE(form.editing_id);
    EXPECT_TRUE(form.error.empty());
}

class MemoryFormActions : public test_support::InTempFolder {
  protected:
    // Loads the memories table from the database in the temporary folder, which holds 23 rows at
    // the start of each test.
    void SetUp() override {
        app.memories = init_and_load_memories();
        ASSERT_EQ(app.memories.size(), 23u);
    }

    // Matches the exact stored name, so leading and trailing spaces matter.
    std::optional<Memory> listed(const std::string& name) const {
        for (const Memory& m : app.memories)
            if (m.name == name) return m;
        return std::nullopt;
    }

    void fill(const char* name, const char* frequency) {
        app.memory_form.category = "Essais";
        app.memory_form.name = name;
        app.memory_form.frequency_text = frequency;
        app.memory_form.mode = Mode::Usb;
        app.memory_form.is_data = true;
        app.memory_form.filter = 2;
        app.memory_form.preamp = 1;
    }

    // Makes every write of `what` (INSERT, UPDATE or DELETE) fail, as a full or locked file would.
    static void fail_writes(const char* what) {
        // The trigger aborts every `what` on the memories table with SQLite's disk-full message.
        // `execute` returns false when it succeeds, hence ASSERT_FALSE.
        const std::string sql = std::string("CREATE TRIGGER fail_") + what + " BEFORE " + what +
                                " ON memories BEGIN SELECT RAISE(ABORT, 'database or disk is full'); END;";
        ASSERT_FALSE(open_database().execute(sql.c_str()));
    }
    static void allow_writes(const char* what) {
        const std::string sql = std::string("DROP TRIGGER fail_") + what;
        ASSERT_FALSE(open_database().execute(sql.c_str()));
    }

    AppState app = test_support::quiet_app();
};

TEST_F(MemoryFormActions, AddStoresTheTextsAsTypedAndClearsOnlyNameAndFrequency) {
    // The name keeps its spaces and the frequency uses a comma and a trailing zero.
    fill("  Balise FT8  ", "14,0740");
    submit_memory_form(app);

    const auto stored = listed("  Balise FT8  ");
    ASSERT_TRUE(stored) << "reloaded into the list, spaces kept";
    // The fields are id, category, name, frequency in Hz, mode, data flag, filter and preamp;
    // "14,0740" is stored as 14 074 000.
    EXPECT_EQ(*stored, (Memory{stored->id, "Essais", "  Balise FT8  ", 14074000, Mode::Usb, true, 2, 1}));
    // The list in the record must match a fresh reload from the table.
    EXPECT_EQ(init_and_load_memories(), app.memories);

    const MemoryForm& form = app.memory_form;
    EXPECT_TRUE(form.name.empty());
    EXPECT_TRUE(form.frequency_text.empty());
    // Category, mode, data flag, filter and preamp stay filled for the next entry.
    EXPECT_EQ(form.category, "Essais");
    EXPECT_EQ(form.mode, Mode::Usb);
    EXPECT_TRUE(form.is_data);
    EXPECT_EQ(form.filter, 2);
    EXPECT_EQ(form.preamp, 1);
    EXPECT_FALSE(form.editing_id);
}

TEST_F(MemoryFormActions, InvalidFormWritesNothing) {
    // An invalid frequency writes nothing and leaves the typed text in place.
    for (const char* frequency : {" 7.074", "abc"}) {
        fill("Balise", frequency);
        submit_memory_form(app);
        EXPECT_EQ(app.memories.size(), 23u);
        EXPECT_EQ(app.memory_form.frequency_text, frequency) << "nothing cleared";
    }
    fill("   ", "7.074");
    submit_memory_form(app);
    EXPECT_EQ(init_and_load_memories().size(), 23u);
}

TEST_F(MemoryFormActions, FailedWriteKeepsTheEntryAndShowsTheErrorUntilAWriteSucceeds) {
    fail_writes("INSERT");
    fill("Balise", "14.074");
    submit_memory_form(app);

    EXPECT_EQ(app.memory_form.name, "Balise");
    EXPECT_EQ(app.memory_form.frequency_text, "14.074");
    // The error joins the form's own prefix to the message SQLite raised.
    EXPECT_NE(app.memory_form.error.find("Échec de l'enregistrement"), std::string::npos);
    EXPECT_NE(app.memory_form.error.find("database or disk is full"), std::string::npos)
        << app.memory_form.error;
    EXPECT_EQ(app.memories.size(), 23u) << "the list is what the table holds";

    // Once writes work again, the same form saves, the error clears and the entry fields are
    // emptied.
    allow_writes("INSERT");
    submit_memory_form(app);
    EXPECT_TRUE(listed("Balise"));
    EXPECT_TRUE(app.memory_form.error.empty());
    EXPECT_TRUE(app.memory_form.name.empty());
}

TEST_F(MemoryFormActions, EditFillsTheFormAndSaveUpdatesThatRow) {
    const Memory shannon = *listed("Shannon Volmet (DX)");
    edit_memory(app, shannon);
    const MemoryForm& form = app.memory_form;
    EXPECT_EQ(form.editing_id, shannon.id);
    EXPECT_EQ(form.category, "✈️ AVIATION & VOLMET");
    EXPECT_EQ(form.name, "Shannon Volmet (DX)");
    // Editing fills the frequency as six decimals.
    EXPECT_EQ(form.frequency_text, "8.957000");
    EXPECT_EQ(form.mode, Mode::Usb);

    app.memory_form.name = "Shannon (nuit)";
    // The comma form "8,9575" is read as 8 957 500 Hz.
    app.memory_form.frequency_text = "8,9575";
    submit_memory_form(app);
    EXPECT_FALSE(listed("Shannon Volmet (DX)"));
    const auto saved = listed("Shannon (nuit)");
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->id, shannon.id);
    EXPECT_EQ(saved->frequency, 8957500u);
    // Saving an edit updates the row in place, so the count stays at 23.
    EXPECT_EQ(app.memories.size(), 23u);
    EXPECT_FALSE(form.editing_id);
    EXPECT_TRUE(form.name.empty());
    EXPECT_TRUE(form.frequency_text.empty());
}

TEST_F(MemoryFormActions, FailedSaveStaysInEditModeWithTheFields) {
    edit_memory(app, *listed("Gander Volmet Canada"));
    app.memory_form.name = "Gander (jour)";
    fail_writes("UPDATE");
    // A refused UPDATE keeps the memory id, the typed fields and the error, and leaves the row
    // unchanged.
    submit_memory_form(app);
    EXPECT_TRUE(app.memory_form.editing_id);
    EXPECT_EQ(app.memory_form.name, "Gander (jour)");
    EXPECT_FALSE(app.memory_form.error.empty());
    EXPECT_TRUE(listed("Gander Volmet Canada"));

    // Starting another edit puts the message away with the entry it was about.
    edit_memory(app, *listed("Gander Volmet Canada"));
    EXPECT_TRUE(app.memory_form.error.empty());
}

TEST_F(MemoryFormActions, SavingAnEditWhoseRowHasGoneIsAnErrorAndKeepsTheFields) {
    // A memories import renumbers every row behind the open edit.
    const Memory gander = *listed("Gander Volmet Canada");
    edit_memory(app, gander);
    app.memory_form.name = "Gander (jour)";
    // Moves every id, so the id held by the form now matches no row.
    ASSERT_FALSE(open_database().execute("UPDATE memories SET id = id + 1000"));
    const auto before = init_and_load_memories();
    submit_memory_form(app);

    EXPECT_EQ(init_and_load_memories(), before) << "no row changed";
    EXPECT_NE(app.memory_form.error.find("Échec de l'enregistrement"), std::string::npos)
        << app.memory_form.error;
    EXPECT_NE(app.memory_form.error.find("n'existe plus"), std::string::npos) << app.memory_form.error;
    EXPECT_EQ(app.memory_form.name, "Gander (jour)");
    // The frequency text is still the six-decimal text that editing filled in.
    EXPECT_EQ(app.memory_form.frequency_text, "6.604000");
    // The fields are offered as a new memory, so the next click cannot miss again.
    EXPECT_FALSE(app.memory_form.editing_id);
    // The retry inserts a new row, and the renumbered original stays.
    submit_memory_form(app);
    EXPECT_TRUE(listed("Gander (jour)"));
    EXPECT_TRUE(listed("Gander Volmet Canada"));
}

TEST_F(MemoryFormActions, CancelLeavesEditModeAndTheTableAsItWas) {
    const auto before = app.memories;
    edit_memory(app, *listed("RWM Moscou Russie"));
    app.memory_form.name = "changé";
    // Cancelling empties the name and frequency and drops the edited id, but the category taken
    // from the edited memory stays.
    cancel_memory_edit(app);
    EXPECT_FALSE(app.memory_form.editing_id);
    EXPECT_TRUE(app.memory_form.name.empty());
    EXPECT_TRUE(app.memory_form.frequency_text.empty());
    EXPECT_EQ(app.memory_form.category, "⏰ SIGNAUX HORAIRES");
    EXPECT_EQ(init_and_load_memories(), before);
}

TEST_F(MemoryFormActions, DeletingTheEditedMemoryKeepsItsFieldsForANewMemory) {
    const Memory chu = *listed("CHU Canada (Standard)");
    edit_memory(app, chu);
    app.memory_form.name = "CHU corrigée";
    // Removing the memory being edited drops the edited id but keeps the typed fields.
    remove_memory(app, chu.id);

    EXPECT_FALSE(listed("CHU Canada (Standard)"));
    EXPECT_FALSE(app.memory_form.editing_id) << "a save would update no row and lose the edit";
    EXPECT_EQ(app.memory_form.name, "CHU corrigée");
    EXPECT_EQ(app.memory_form.frequency_text, "3.330000");

    // The save then inserts with a new id, bringing the count back to 23.
    submit_memory_form(app);
    const auto added = listed("CHU corrigée");
    ASSERT_TRUE(added);
    EXPECT_NE(added->id, chu.id);
    EXPECT_EQ(added->frequency, 3330000u);
    EXPECT_EQ(app.memories.size(), 23u);
}

TEST_F(MemoryFormActions, DeletingAnotherMemoryKeepsEditMode) {
    const Memory kept = *listed("RFI Afrique (Ondes courtes)");
    edit_memory(app, kept);
    // Removing a different memory keeps the edit open and takes the count to 22.
    remove_memory(app, listed("Radio Caroline UK (Bateau Pirate)")->id);
    EXPECT_EQ(app.memory_form.editing_id, kept.id);
    EXPECT_EQ(app.memories.size(), 22u);
}

TEST_F(MemoryFormActions, FailedDeleteShowsTheErrorAndKeepsTheRow) {
    fail_writes("DELETE");
    remove_memory(app, listed("Gander Volmet Canada")->id);
    EXPECT_TRUE(listed("Gander Volmet Canada"));
    EXPECT_NE(app.memory_form.error.find("Échec de la suppression"), std::string::npos);
}

TEST_F(MemoryFormActions, DeletingEveryMemoryOneByOneBringsThePresetsBack) {
    // `insert_memory` returns `nullopt` when it succeeds; this adds a 24th row.
    ASSERT_EQ(insert_memory("Essais", "Ajoutée", 7074000, Mode::Lsb, false, 1, 0), std::nullopt);
    app.memories = init_and_load_memories();
    ASSERT_EQ(app.memories.size(), 24u);
    // The guard bounds the loop at 24 turns, so a removal that keeps failing cannot loop forever.
    for (int guard = 0; guard < 24 && app.memories.size() > 1; ++guard)
        remove_memory(app, app.memories.front().id);
    ASSERT_EQ(app.memories.size(), 1u);
    // Removing the last row refills the table with exactly the preset memories, without the added
    // one.
    remove_memory(app, app.memories.front().id);
    ASSERT_EQ(app.memories.size(), kPresetMemories.size());
    for (const PresetMemory& preset : kPresetMemories)
        EXPECT_TRUE(listed(std::string(preset.name))) << preset.name;
    EXPECT_FALSE(listed("Ajoutée"));
}

TEST_F(MemoryFormActions, EditSaveAndCaptureKeepEveryHertz) {
    // The frequencies a double turned into one hertz less.
    for (const char* text : {"4.100", "8.2", "16,4"}) {
        fill(text, text);
        submit_memory_form(app);
    }
    const std::pair<std::string, std::uint64_t> expected[] = {
        {"4.100", 4100000}, {"8.2", 8200000}, {"16,4", 16400000}};
    for (const auto& [name, hz] : expected) {
        SCOPED_TRACE(name);
        const auto stored = listed(name);
        ASSERT_TRUE(stored);
        EXPECT_EQ(stored->frequency, hz);
        // ✏ then "Enregistrer les Modifications" without a change writes the same row back.
        edit_memory(app, *stored);
        submit_memory_form(app);
        EXPECT_EQ(listed(name)->frequency, hz);
        app.radio.active().hz = hz;
        capture_live_state(app);
        EXPECT_EQ(parse_frequency_text(app.memory_form.frequency_text), hz);
    }
}

TEST_F(MemoryFormActions, CaptureTakesTheLiveStateAndLeavesCategoryNameAndEditMode) {
    // Capture fills only the frequency, mode, data flag, filter and preamp. It leaves the name,
    // the category and the edit in progress alone.
    edit_memory(app, *listed("Gander Volmet Canada"));
    app.radio.active().hz = 7074123;
    app.radio.active().mode = Mode::Lsb;
    app.radio.active().data = true;
    app.radio.active().filter = 3;
    app.radio.preamp = 2;
    capture_live_state(app);
    const MemoryForm& form = app.memory_form;
    // 7 074 123 Hz is shown with six decimals as "7.074123".
    EXPECT_EQ(form.frequency_text, "7.074123");
    EXPECT_EQ(form.mode, Mode::Lsb);
    EXPECT_TRUE(form.is_data);
    EXPECT_EQ(form.filter, 3);
    EXPECT_EQ(form.preamp, 2);
    EXPECT_EQ(form.name, "Gander Volmet Canada");
    EXPECT_EQ(form.category, "✈️ AVIATION & VOLMET");
    EXPECT_TRUE(form.editing_id);
}

} // namespace
} // namespace kestrane
