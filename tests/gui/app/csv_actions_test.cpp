// The backup window's buttons on the application record, against a real
// memories.db and real files in a temporary folder.
#include "helpers/panels_probe.h"
#include "database/database.h"
#include "gui/app/csv_actions.h"
#include "gui/app/startup.h"
#include "helpers/eibi_lists_marker.h"
#include "helpers/temp_folder.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace kestrane {
namespace {

using test_support::read_file;
using test_support::write_file;

class CsvActions : public ::testing::Test {
  protected:
    void SetUp() override { start_up(app); }
    test_support::TempFolder dir_;
    AppState app = test_support::quiet_app();
};

TEST_F(CsvActions, SettingsImportAppliesFourKeysAtOnce) {
    test_support::CommandProbe probe(app);
    app.csv_settings_file = "mine.csv";
    write_file("mine.csv", "key;value\nport_name;/dev/ttyUSB7\nbaud_rate;9600\nfrequency;99000000\n"
                           "tx_lock;1\nagc;3\naf_gain;10\n");
    import_settings_backup(app);
    EXPECT_EQ(app.csv_status, "Réglages importés !");
    EXPECT_EQ(app.link.port_name, "/dev/ttyUSB7");
    EXPECT_EQ(app.link.baud_rate, 9600u);
    EXPECT_EQ(app.frequency, 74800000u) << "clamped by set_frequency";
    EXPECT_EQ(app.frequency_a, 74800000u);
    EXPECT_TRUE(test_support::stamped(app));
    EXPECT_EQ(probe.drain(), (std::vector<RadioCommand>{cmd::SetFrequency{74800000}}));
    EXPECT_TRUE(app.tx_lock);
    // The others only take effect at the next start.
    EXPECT_EQ(app.agc, 2);
    EXPECT_EQ(app.af_gain, 60);
    EXPECT_EQ(load_settings().at("agc"), "3");
}

TEST_F(CsvActions, SettingsImportKeepsWhatDoesNotParse) {
    test_support::mark_eibi_lists(app);
    app.tx_lock = true;
    write_file("settings_backup.csv", "key;value\nbaud_rate;fast\nfrequency;7.1\ntx_lock;true\n");
    import_settings_backup(app);
    EXPECT_EQ(app.csv_status, "Réglages importés !");
    EXPECT_EQ(app.link.baud_rate, 115200u);
    EXPECT_EQ(app.frequency, 14074000u);
    EXPECT_FALSE(test_support::eibi_lists_refreshed(app));
    EXPECT_FALSE(app.tx_lock) << "only \"1\" is true";

    // Stored values the file does not hold are applied too; a low frequency is clamped up.
    write_file("settings_backup.csv", "key;value\nbaud_rate;+19200\nfrequency;-5\n");
    import_settings_backup(app);
    EXPECT_EQ(app.link.baud_rate, 19200u);
    EXPECT_EQ(app.frequency, 30000u);
    EXPECT_TRUE(test_support::eibi_lists_refreshed(app)) << "set_frequency refreshes the lists";
    EXPECT_FALSE(app.tx_lock) << "still stored as true";
}

TEST_F(CsvActions, ImportedAgcIsOverwrittenByTheExitSave) {
    app.agc = 1;
    write_file("settings_backup.csv", "key;value\nagc;3\nbaud_rate;9600\n");
    import_settings_backup(app);
    EXPECT_EQ(load_settings().at("agc"), "3");
    EXPECT_EQ(app.agc, 1);
    shut_down(app);
    const SettingsMap stored = load_settings();
    EXPECT_EQ(stored.at("agc"), "1") << "the live value wins at exit";
    EXPECT_EQ(stored.at("baud_rate"), "9600") << "applied at once, so saved as imported";
}

TEST_F(CsvActions, SettingsExportHoldsTheStoredTableNotTheRunningValues) {
    app.af_gain = 10; // changed since the start: not stored until the exit
    export_settings_backup(app);
    EXPECT_EQ(app.csv_status, "Réglages exportés !");
    EXPECT_EQ(read_file("settings_backup.csv"), "key;value\n") << "a fresh database has no stored settings";
}

TEST_F(CsvActions, MemoriesImportReloadsTheList) {
    ASSERT_EQ(app.memories.size(), 23u);
    write_file("memories_backup.csv", "h\nMes mémoires;Balise;28200000;CW;0;2;1\n");
    import_memories_backup(app);
    EXPECT_EQ(app.csv_status, "Mémoires restaurées !");
    ASSERT_EQ(app.memories.size(), 1u);
    EXPECT_EQ(app.memories[0].name, "Balise");
    EXPECT_EQ(app.memories[0].mode, Mode::Cw);

    // The header alone empties the table; the reload brings the presets back.
    write_file("memories_backup.csv", "h\n");
    import_memories_backup(app);
    EXPECT_EQ(app.memories.size(), 23u);

    export_memories_backup(app);
    EXPECT_EQ(app.csv_status, "Mémoires exportées !");
}

TEST_F(CsvActions, EibiImportRefreshesTheLists) {
    test_support::mark_eibi_lists(app);
    write_file("eibi_backup.csv", "h\n9790000;RFI;0000-2400;F;Eu\n");
    import_eibi_backup(app);
    EXPECT_EQ(app.csv_status, "EiBi importée !");
    EXPECT_TRUE(test_support::eibi_lists_refreshed(app));
    export_eibi_backup(app);
    EXPECT_EQ(app.csv_status, "EiBi exportée !");
}

TEST_F(CsvActions, FailuresShowTheErrorAndChangeNothing) {
    const std::vector<Memory> memories = app.memories;
    test_support::mark_eibi_lists(app);
    app.csv_settings_file = "missing/s.csv";
    std::filesystem::create_directory("folder");
    app.csv_memories_file = "folder";
    app.csv_eibi_file = "nowhere.csv";
    write_file("memories_backup.csv", "h\na;b;1;AM\n");
    for (auto action : {import_settings_backup, export_settings_backup}) {
        action(app);
        EXPECT_EQ(app.csv_status, "Erreur : No such file or directory");
    }
    for (auto action : {import_memories_backup, export_memories_backup}) {
        action(app);
        EXPECT_EQ(app.csv_status, "Erreur : Is a directory");
    }
    import_eibi_backup(app);
    EXPECT_EQ(app.csv_status, "Erreur : No such file or directory");
    EXPECT_EQ(app.memories, memories);
    EXPECT_FALSE(test_support::eibi_lists_refreshed(app));
    EXPECT_EQ(app.link.baud_rate, 115200u);
}

} // namespace
} // namespace kestrane
