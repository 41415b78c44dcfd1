// The backup window's buttons on the application record, against a real
// memories.db and real files in a temporary folder.
#include "database/database.h"
#include "gui/app/csv_actions.h"
#include "gui/app/startup.h"
#include "helpers/csv_import_wait.h"
#include "helpers/eibi_lists_marker.h"
#include "helpers/file_failure_text.h"
#include "helpers/panels_probe.h"
#include "helpers/temp_folder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <variant>

namespace kestrane {
namespace {

using test_support::read_file;
using test_support::write_file;

// Each test gets a fresh temporary folder and an application started up in it; dir_ is declared
// before app, so it is built before the application record and destroyed after it.
class CsvActions : public ::testing::Test {
  protected:
    // start_up runs before every test, so the memories list is loaded; right after it holds 23
    // entries, as the memories test asserts.
    void SetUp() override { start_up(app); }
    test_support::TempFolder dir_;
    AppState app = test_support::quiet_app();
};

// The status after a click, the file's full path after it.
std::string with_path(const std::string& status, const char* file) {
    // Builds the status expected after a click: the message, then the file's absolute, normalized
    // path in brackets. For example, "Réglages importés !" with "mine.csv" gives "Réglages
    // importés ! (<current folder>/mine.csv)".
    return status + " (" + (std::filesystem::current_path() / file).lexically_normal().string() + ")";
}

// The file holds eight keys under its header. One of them is a frequency the radio cannot tune,
// and one is a key this program does not use; neither stops the import from reporting success.
TEST_F(CsvActions, SettingsImportAppliesEveryKeyAtOnce) {
    test_support::CommandProbe probe(app);
    app.csv_settings_file = "mine.csv";
    write_file("mine.csv", "key;value\nport_name;/dev/ttyUSB7\nbaud_rate;9600\nfrequency;99000000\n"
                           "tx_lock;1\nagc;3\naf_gain;10\nscope_waterfall_palette;2\nother_program;x\n");
    // Reads the file named in app.csv_settings_file, here "mine.csv" rather than the default name.
    import_settings_backup(app);
    EXPECT_EQ(app.csv_status, with_path("Réglages importés !", "mine.csv"));
    EXPECT_EQ(app.link.port_name, "/dev/ttyUSB7");
    EXPECT_EQ(app.link.baud_rate, 9600u);
    EXPECT_EQ(app.radio.active().hz, 14074000u) << "a frequency the radio cannot tune is not applied";
    EXPECT_EQ(app.radio.vfo[0].hz, 14074000u);
    EXPECT_TRUE(test_support::stamped(app));
    EXPECT_TRUE(app.tx_lock);
    // Every key, not only four: what was imported is what is used.
    EXPECT_EQ(app.radio.agc, 3);
    EXPECT_EQ(app.radio.af_gain, 10);
    EXPECT_EQ(app.scope.waterfall_palette, 2);
    // The radio follows, as at a connection, the transmitter left alone.
    const auto sent = probe.drain();
    // Order is not checked: each expected command only has to appear somewhere among those sent.
    EXPECT_NE(std::find(sent.begin(), sent.end(), RadioCommand{cmd::SetFrequency{14074000}}), sent.end());
    EXPECT_NE(std::find(sent.begin(), sent.end(), RadioCommand{cmd::SetAgc{3}}), sent.end());
    EXPECT_NE(std::find(sent.begin(), sent.end(), RadioCommand{cmd::SetAfGain{10}}), sent.end());
    // The imported tx_lock must not be followed by any PTT command at all.
    for (const RadioCommand& command : sent) EXPECT_FALSE(std::holds_alternative<cmd::SetPtt>(command));
}

// Each value here fails in its own way. "fast" is not a number, "7.1" is not a whole number of
// hertz, "true" is not "1", and 300 is out of range. Even so, the status still reads as a success.
TEST_F(CsvActions, SettingsImportKeepsWhatDoesNotParse) {
    // Marks the lists so that eibi_lists_refreshed can tell afterwards whether the import
    // refreshed them.
    test_support::mark_eibi_lists(app);
    app.tx_lock = true;
    app.radio.af_gain = 77;
    // No csv_settings_file is set, so the default name settings_backup.csv is read, as the
    // expected status path shows.
    write_file("settings_backup.csv",
               "key;value\nbaud_rate;fast\nfrequency;7.1\ntx_lock;true\naf_gain;300\n");
    import_settings_backup(app);
    EXPECT_EQ(app.csv_status, with_path("Réglages importés !", "settings_backup.csv"));
    EXPECT_EQ(app.link.baud_rate, 115200u);
    EXPECT_EQ(app.radio.active().hz, 14074000u);
    EXPECT_EQ(app.radio.af_gain, 77) << "a value out of its type's range keeps the running one";
    EXPECT_FALSE(test_support::eibi_lists_refreshed(app)) << "the frequency did not change";
    // tx_lock is the one unparsed value that does change the record: the lock set just above turns
    // off, because any text other than "1" reads as false.
    EXPECT_FALSE(app.tx_lock) << "only \"1\" is true";

    // A frequency without its per-VFO key is the active VFO's; the other VFO keeps its own.
    app.radio.vfo[1].hz = 21200000;
    // A leading "+" is accepted, so "+19200" becomes 19200. The plain "frequency" key goes to the
    // active VFO, which is VFO A here.
    write_file("settings_backup.csv", "key;value\nbaud_rate;+19200\nfrequency;7100000\n");
    import_settings_backup(app);
    EXPECT_EQ(app.link.baud_rate, 19200u);
    EXPECT_EQ(app.radio.active().hz, 7100000u);
    EXPECT_EQ(app.radio.vfo[0].hz, 7100000u);
    EXPECT_EQ(app.radio.vfo[1].hz, 21200000u);
    // Unlike the first import, this frequency was applied, so the EiBi lists follow it.
    EXPECT_TRUE(test_support::eibi_lists_refreshed(app));
}

TEST_F(CsvActions, SettingsRoundTripExportBeforeTheFirstExitImportQuitStart) {
    // A fresh install: nothing stored yet, the operator has set things up.
    app.radio.af_gain = 90;
    app.radio.agc = 1;
    app.scope.waterfall_offset = 12.5f;
    app.radio.active().hz = app.radio.vfo[0].hz = 7074000;
    // Exported before anything is stored, so the backup must be built from the running values
    // alone.
    export_settings_backup(app);
    EXPECT_EQ(app.csv_status, with_path("Réglages exportés !", "settings_backup.csv"));
    const std::string backup = read_file("settings_backup.csv");
    // Each key is searched with a newline before and after, so it matches a whole line. Without
    // them, "agc;1" would also match a line "agc;10".
    for (const char* line : {"\naf_gain;90\n", "\nagc;1\n", "\nscope_waterfall_offset;12.5\n",
                             "\nfrequency_a;7074000\n", "\nport_name;"})
        EXPECT_NE(backup.find(line), std::string::npos) << line << " in\n" << backup;

    // Changed since, then the backup brought back: the backup's values are in use...
    app.radio.af_gain = 10;
    app.radio.agc = 3;
    app.scope.waterfall_offset = 40.0f;
    app.radio.active().hz = app.radio.vfo[0].hz = 14074000;
    // Imports the file written above, overriding the four values changed since the export.
    import_settings_backup(app);
    EXPECT_EQ(app.radio.af_gain, 90);
    EXPECT_EQ(app.radio.agc, 1);
    EXPECT_EQ(app.scope.waterfall_offset, 12.5f);
    EXPECT_EQ(app.radio.active().hz, 7074000u);

    // ...saved by the exit, and read at the next start.
    shut_down(app);
    AppState next;
    start_up(next);
    EXPECT_EQ(next.radio.af_gain, 90);
    EXPECT_EQ(next.radio.agc, 1);
    EXPECT_EQ(next.scope.waterfall_offset, 12.5f);
    EXPECT_EQ(next.radio.active().hz, 7074000u);
}

TEST_F(CsvActions, SettingsExportKeepsOtherStoredKeysBesideTheRunningValues) {
    // save_settings returns an empty result on success, which is what ASSERT_FALSE expects. It
    // stores an af_gain that the running value should override, plus a key this program does not
    // use.
    ASSERT_FALSE(save_settings({{"af_gain", "60"}, {"other_program", "kept"}}));
    app.radio.af_gain = 10;
    export_settings_backup(app);
    const std::string backup = read_file("settings_backup.csv");
    // The export starts with its "key;value" header line.
    EXPECT_TRUE(backup.starts_with("key;value\n")) << backup;
    EXPECT_NE(backup.find("\naf_gain;10\n"), std::string::npos);
    // A stored key that the program does not know still goes into the backup beside the running
    // values.
    EXPECT_NE(backup.find("\nother_program;kept\n"), std::string::npos);
}

TEST_F(CsvActions, MemoriesImportReloadsTheList) {
    // The 23 entries present after start_up are the counts that the question below quotes.
    ASSERT_EQ(app.memories.size(), 23u);
    write_file("memories_backup.csv", "h\nMes mémoires;Balise;28200000;CW;0;2;1\nshort;line\n");
    // The whole table is replaced: asked first, with both counts and the full path.
    import_memories_backup(app);
    // The question is only available once finish_csv_import reports that the import has finished.
    ASSERT_TRUE(test_support::finish_csv_import(app));
    ASSERT_TRUE(app.csv_pending);
    EXPECT_EQ(app.csv_pending->question,
              "Remplacer les 23 mémoires actuelles par les 1 du fichier « " +
                  (std::filesystem::current_path() / "memories_backup.csv").string() +
                  " » ? (1 ligne refusée : ligne 3)");
    // Reading the file only asks the question; the table is not replaced until the answer is
    // confirmed.
    EXPECT_EQ(app.memories.size(), 23u) << "nothing yet";
    cancel_csv_import(app);
    EXPECT_FALSE(app.csv_pending);
    // After a cancel there is nothing pending, so this confirm does nothing. The check reloads
    // from the database rather than trusting app.memories.
    confirm_csv_import(app);
    ASSERT_TRUE(test_support::finish_csv_import(app));
    EXPECT_EQ(init_and_load_memories().size(), 23u) << "no question, nothing to confirm";

    import_memories_backup(app);
    ASSERT_TRUE(test_support::finish_csv_import(app));
    confirm_csv_import(app);
    ASSERT_TRUE(test_support::finish_csv_import(app));
    EXPECT_EQ(app.csv_status,
              with_path("Mémoires restaurées ! (1 ligne refusée : ligne 3)", "memories_backup.csv"));
    ASSERT_EQ(app.memories.size(), 1u);
    EXPECT_EQ(app.memories[0].name, "Balise");
    EXPECT_EQ(app.memories[0].mode, Mode::Cw);

    // The header alone empties the table; the reload brings the presets back.
    write_file("memories_backup.csv", "h\n");
    import_memories_backup(app);
    ASSERT_TRUE(test_support::finish_csv_import(app));
    EXPECT_NE(app.csv_pending->question.find("les 1 mémoires actuelles par les 0 du fichier"),
              std::string::npos);
    confirm_csv_import(app);
    ASSERT_TRUE(test_support::finish_csv_import(app));
    EXPECT_EQ(app.memories.size(), 23u);

    export_memories_backup(app);
    EXPECT_EQ(app.csv_status, with_path("Mémoires exportées !", "memories_backup.csv"));
}

TEST_F(CsvActions, TheQuestionAndTheOutcomeNameTheRefusedLines) {
    // The first row has only four fields and is still accepted, as its frequency check at the end
    // shows.
    std::string file = "h\nMes mémoires;Balise;28200000;CW\n";
    for (int i = 0; i < 12; ++i)
        file += "Mes mémoires;Hors plage;9223372036854775807;AM;0;9;9\n"; // lines 3 to 14
    write_file("memories_backup.csv", file);
    // Twelve lines are refused, but only the first ten are named, followed by "…".
    const std::string refused =
        " (12 lignes refusées : ligne 3, ligne 4, ligne 5, ligne 6, ligne 7, ligne 8, ligne 9, ligne 10, "
        "ligne 11, ligne 12, …)";
    // The question ends with the same refused-lines text that the final status carries.
    import_memories_backup(app);
    ASSERT_TRUE(test_support::finish_csv_import(app));
    ASSERT_TRUE(app.csv_pending);
    EXPECT_TRUE(app.csv_pending->question.ends_with(
        " par les 1 du fichier « " + (std::filesystem::current_path() / "memories_backup.csv").string() +
        " » ?" + refused))
        << app.csv_pending->question;
    confirm_csv_import(app);
    ASSERT_TRUE(test_support::finish_csv_import(app));
    EXPECT_EQ(app.csv_status, with_path("Mémoires restaurées !" + refused, "memories_backup.csv"));
    ASSERT_EQ(app.memories.size(), 1u);
    EXPECT_EQ(app.memories[0].frequency, 28200000u);
}

// The file is written as raw bytes in Windows-1252, as the comment above says. The import reads it
// anyway and appends a notice to the status.
TEST_F(CsvActions, AFrenchSpreadsheetsWindows1252FileIsRestoredAndSaidSo) {
    // As a spreadsheet on a French Windows saves it: Windows-1252, ";" between
    // fields (the comma is the decimal point), no quotes, CR LF line ends.
    write_file("memories_backup.csv",
               "cat\xE9gorie;nom;fr\xE9quence;mode;is_data;filtre;pr\xE9"
               "ampli\r\n"
               "R\xE9seau d'\xE9t\xE9;\xCEle-de-France, relais \x80 \x9Cuvre;7100000;LSB;0;2;1\r\n"
               "Balises;Fr\xE9quence 14,074 MHz;14074000;USB;1;1;0\r\n");
    import_memories_backup(app);
    ASSERT_TRUE(test_support::finish_csv_import(app));
    ASSERT_TRUE(app.csv_pending);
    EXPECT_NE(app.csv_pending->question.find("par les 2 du fichier"), std::string::npos);
    confirm_csv_import(app);
    ASSERT_TRUE(test_support::finish_csv_import(app));
    EXPECT_EQ(app.csv_status, with_path("Mémoires restaurées ! Fichier lu en Windows-1252 (pas en UTF-8).",
                                        "memories_backup.csv"));
    ASSERT_EQ(app.memories.size(), 2u);
    // The ids are taken from the loaded rows, since the database assigns them. The list gives the
    // file's second row first.
    EXPECT_EQ(app.memories[0], (Memory{app.memories[0].id, "Balises", "Fréquence 14,074 MHz", 14074000,
                                       Mode::Usb, true, 1, 0}));
    EXPECT_EQ(app.memories[1], (Memory{app.memories[1].id, "Réseau d'été", "Île-de-France, relais € œuvre",
                                       7100000, Mode::Lsb, false, 2, 1}));
    // Settings from the same kind of file say so too.
    write_file("settings_backup.csv", "cl\xE9;valeur\r\nport_name;COM4\r\n");
    import_settings_backup(app);
    EXPECT_EQ(app.csv_status, with_path("Réglages importés ! Fichier lu en Windows-1252 (pas en UTF-8).",
                                        "settings_backup.csv"));
    EXPECT_EQ(app.link.port_name, "COM4");
}

// Starts from an empty EiBi table, so the question counts 0 current stations against the file's 1.
TEST_F(CsvActions, EibiImportRefreshesTheLists) {
    test_support::mark_eibi_lists(app);
    write_file("eibi_backup.csv", "h\n9790000;RFI;0000-2400;F;Eu\n");
    import_eibi_backup(app);
    ASSERT_TRUE(test_support::finish_csv_import(app));
    ASSERT_TRUE(app.csv_pending);
    EXPECT_TRUE(
        app.csv_pending->question.starts_with("Remplacer les 0 stations EiBi actuelles par les 1 du fichier"))
        << app.csv_pending->question;
    confirm_csv_import(app);
    ASSERT_TRUE(test_support::finish_csv_import(app));
    EXPECT_EQ(app.csv_status, with_path("EiBi importée !", "eibi_backup.csv"));
    // Confirming the replacement refreshes the lists that were marked at the start.
    EXPECT_TRUE(test_support::eibi_lists_refreshed(app));
    export_eibi_backup(app);
    EXPECT_EQ(app.csv_status, with_path("EiBi exportée !", "eibi_backup.csv"));
}

// Each action is aimed at a path that fails: the settings file's folder does not exist, the
// memories path is a folder, and the EiBi file is missing.
TEST_F(CsvActions, FailuresShowTheErrorAndChangeNothing) {
    const std::vector<Memory> memories = app.memories;
    test_support::mark_eibi_lists(app);
    app.csv_settings_file = "missing/s.csv";
    std::filesystem::create_directory("folder");
    app.csv_memories_file = "folder";
    app.csv_eibi_file = "nowhere.csv";
    // memories_backup.csv exists and would import, so the folder error shows that the configured
    // name is used, not the default one.
    write_file("memories_backup.csv", "h\na;b;1;AM\n");
    using test_support::FileFailure;
    using test_support::read_failure_text;
    using test_support::write_failure_text;
    // Each row pairs an action with the error text from the shared helper for that failure and
    // with the path that the status must name.
    const struct {
        void (*action)(AppState&);
        std::string error;
        const char* file;
    } cases[] = {
        {import_settings_backup, read_failure_text(FileFailure::Missing), "missing/s.csv"},
        {export_settings_backup, write_failure_text(FileFailure::Missing), "missing/s.csv"},
        {import_memories_backup, read_failure_text(FileFailure::Folder), "folder"},
        {export_memories_backup, write_failure_text(FileFailure::Folder), "folder"},
        {import_eibi_backup, read_failure_text(FileFailure::Missing), "nowhere.csv"},
    };
    for (const auto& c : cases) {
        c.action(app);
        // finish_csv_import is called after every action, imports and exports alike, and must
        // return true each time.
        ASSERT_TRUE(test_support::finish_csv_import(app));
        EXPECT_EQ(app.csv_status, with_path("Erreur : " + c.error, c.file));
    }
    // None of the failed reads left a question, a changed memory list, refreshed lists or a new
    // baud rate behind.
    EXPECT_FALSE(app.csv_pending) << "a file that cannot be read asks nothing";
    EXPECT_EQ(app.memories, memories);
    EXPECT_FALSE(test_support::eibi_lists_refreshed(app));
    EXPECT_EQ(app.link.baud_rate, 115200u);
}

} // namespace
} // namespace kestrane
