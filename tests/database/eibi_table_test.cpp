// The eibi table through the program's own import and queries, in a real
// memories.db in a fresh folder.
#include "database/database.h"
#include "database/eibi.h"
#include "helpers/temp_folder.h"
#include "support/windows1252.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <limits>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace kestrane {
namespace {

using namespace std::chrono_literals;

std::string real_schedule() {
    return test_support::read_file(std::filesystem::path(KESTRANE_TEST_DATA) / "eibi" / "sked-a25.csv");
}

std::vector<std::uint64_t> frequencies(const std::vector<EibiStation>& stations) {
    std::vector<std::uint64_t> hz;
    for (const EibiStation& s : stations) hz.push_back(s.frequency);
    return hz;
}

std::vector<std::string> names(const std::vector<EibiStation>& stations) {
    std::vector<std::string> out;
    for (const EibiStation& s : stations) out.push_back(s.station);
    return out;
}

// Another connection's view of the write lock: busy while a write transaction is open.
bool writer_active() {
    sqlite3* db = nullptr;
    if (sqlite3_open_v2("memories.db", &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        return false;
    }
    const int rc = sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    if (rc == SQLITE_OK) sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    return rc == SQLITE_BUSY;
}

class EibiTable : public test_support::InTempFolder {
  protected:
    void SetUp() override { init_and_load_memories(); }

    static std::int64_t count() {
        const Connection db = open_database();
        Statement statement = db.prepare("SELECT COUNT(*) FROM eibi");
        if (!statement || statement.step() != SQLITE_ROW) return -1;
        return statement.column_int64(0).value_or(-1);
    }
    static void run(const char* sql) {
        const auto error = open_database().execute(sql);
        ASSERT_FALSE(error) << sql << ": " << *error;
    }
    static void import(const std::string& text) {
        const EibiImport result = import_eibi(text);
        ASSERT_TRUE(result.committed) << result.status;
    }
};

// The schedule lists a station's broadcasts on one frequency anywhere in the
// file; the lists take them together, in the order of their times.
TEST_F(EibiTable, AStationsBroadcastsOnAFrequencyComeTogetherInTimeOrder) {
    import("6050;2100-0300;;CHN;Xizang RTV;M;CHN\n"
           "6050;0030-0100;;EQA;HCJB Voice of Andes;WAO;SAm\n"
           "6050;0300-0600;;CHN;Xizang RTV;M;CHN\n"
           "6040;1300-1400;;KRE;Shiokaze;J;KRE\n"
           "6050;0000-0030;;EQA;HCJB Voice of Andes;COF;SAm\n");
    const std::vector<std::string> expected = {"Shiokaze 1300-1400", "HCJB Voice of Andes 0000-0030",
                                               "HCJB Voice of Andes 0030-0100", "Xizang RTV 0300-0600",
                                               "Xizang RTV 2100-0300"};
    const auto shown = [](const std::vector<EibiStation>& stations) {
        std::vector<std::string> out;
        for (const EibiStation& s : stations) out.push_back(s.station + " " + s.time);
        return out;
    };
    EXPECT_EQ(shown(stations_between(6000000, 6100000)), expected);
    EXPECT_EQ(shown(search_eibi("", 6050000)), expected);
    EXPECT_EQ(shown(search_eibi("6050", 0)), expected);
    const auto xizang = shown(search_eibi("Xizang", 0));
    EXPECT_EQ(xizang, (std::vector<std::string>{"Xizang RTV 0300-0600", "Xizang RTV 2100-0300"}));
}

TEST_F(EibiTable, RealLatin1ScheduleIsStoredWholeWithItsAccents) {
    const std::string body = real_schedule();
    ASSERT_EQ(body.size(), 533212u);
    const EibiImport result = import_eibi(schedule_text_to_utf8(body));
    EXPECT_TRUE(result.committed);
    EXPECT_EQ(result.stored, 9750u);
    EXPECT_EQ(result.status, "Succès ! 9750 stations enregistrées.");
    EXPECT_EQ(count(), 9750);

    // Every row reads back (a text that is not UTF-8 would be skipped) and none holds U+FFFD.
    const Connection db = open_database();
    Statement all = db.prepare("SELECT station FROM eibi");
    int readable = 0, replaced = 0;
    while (all.step() == SQLITE_ROW) {
        const auto station = all.column_text(0);
        readable += station.has_value();
        replaced += station && station->find("\xEF\xBF\xBD") != std::string::npos;
    }
    EXPECT_EQ(readable, 9750);
    EXPECT_EQ(replaced, 0);

    const auto near_690 = names(stations_near(690000));
    EXPECT_NE(std::find(near_690.begin(), near_690.end(), "Rádio Clube do Pará"), near_690.end());
    const auto saturno = search_eibi("Saturno", 14074000);
    ASSERT_EQ(saturno.size(), 1u);
    EXPECT_EQ(saturno[0], (EibiStation{"Rádio Saturno", "0000-2400", "P", "B", 6150000}));
    // A fractional kHz and a name with a comma.
    const auto near_4212 = stations_near(4212500);
    EXPECT_NE(std::find(near_4212.begin(), near_4212.end(),
                        EibiStation{"XSV Tianjin Radio", "0000-2400", "-TY", "FE", 4212500}),
              near_4212.end());
    EXPECT_EQ(search_eibi("Cincinnati", 0).at(0),
              (EibiStation{"WLW Cincinnati, OH", "0000-2400", "E", "USA", 700000}));

    // Every row on the hertz its kHz text names (16600.1 is 16 600 100), in file order:
    // the digits moved three places by hand, as the file writes them.
    std::vector<std::string> expected;
    for (std::size_t start = body.find('\n') + 1; start < body.size();) {
        const std::size_t end = body.find('\n', start);
        const std::string khz = body.substr(start, body.find(';', start) - start);
        const std::size_t point = khz.find('.');
        const std::string fraction = point == std::string::npos ? "" : khz.substr(point + 1);
        std::string hz = khz.substr(0, point) + (fraction + "000").substr(0, 3);
        hz.erase(0, std::min(hz.find_first_not_of('0'), hz.size() - 1));
        expected.push_back(hz);
        start = end + 1;
    }
    Statement stored = db.prepare("SELECT CAST(frequency AS TEXT) FROM eibi ORDER BY id");
    std::vector<std::string> hertz;
    while (stored.step() == SQLITE_ROW) hertz.push_back(stored.column_text(0).value_or("?"));
    ASSERT_EQ(hertz.size(), expected.size());
    for (std::size_t i = 0; i < hertz.size(); ++i) ASSERT_EQ(hertz[i], expected[i]) << "row " << i;
    EXPECT_NE(std::find(expected.begin(), expected.end(), "16600100"), expected.end());
}

TEST_F(EibiTable, ImportReplacesTheTableAndCountsOnlyStoredRows) {
    import("1000;0000-2400;;X;Ancienne;F;Eu\n");
    const std::string text = "kHz:75;Time(UTC):93;Days:59;ITU:49;Station:201;Lng:49;Target:62;\r\n"
                             "6070;0000-2400;;D;Radio X;G;D;;\r\n"
                             "\r\n"
                             "     \r\n"
                             "7325.5;1200-1300;;X;Demi;E;Eu\r\n"
                             "6080;0000-2400;;D;Six champs;G\r\n"
                             "Radio;0000-2400;;D;Texte;G;D\r\n"
                             "9410;0500-0600;;G;BBC World Service;E;Eu"; // no line end at the end
    const EibiImport result = import_eibi(text);
    EXPECT_TRUE(result.committed);
    EXPECT_EQ(result.stored, 3u);
    EXPECT_EQ(result.status, "Succès ! 3 stations enregistrées.");
    EXPECT_EQ(count(), 3);
    EXPECT_TRUE(stations_near(1000000).empty()) << "the previous rows are replaced";
    EXPECT_EQ(stations_near(6070000),
              (std::vector<EibiStation>{{"Radio X", "0000-2400", "G", "D", 6070000}}));
    EXPECT_EQ(frequencies(stations_near(7325500)), (std::vector<std::uint64_t>{7325500}));
}

TEST_F(EibiTable, AnAnswerThatIsNoScheduleKeepsThePreviousOneAndSaysWhy) {
    import("1000;0000-2400;;X;Ancienne;F;Eu\n");
    struct Case {
        const char* what;
        std::string text;
        const char* status;
    };
    const Case cases[] = {
        {"empty", "", "Erreur : la réponse est vide ; la base EiBi précédente est conservée."},
        {"a portal's page",
         "<!DOCTYPE html>\n<html><head><title>Wi-Fi</title></head>\n<body>Acceptez les conditions; "
         "merci</body></html>\n",
         "Erreur : la réponse n'est pas une grille EiBi (aucune station lisible) ; la base EiBi "
         "précédente est conservée."},
        {"the header alone", "kHz:75;Time(UTC):93;Days:59;ITU:49;Station:201;Lng:49;Target:62;\r\n",
         "Erreur : la réponse n'est pas une grille EiBi (aucune station lisible) ; la base EiBi "
         "précédente est conservée."},
        {"a page with one station line",
         "<!DOCTYPE html>\n<html><head><title>Portail Wi-Fi</title></head>\n<body>\n<p>Connexion "
         "requise</p>\n"
         "6070;0000-2400;;D;Radio X;G;D\n</body>\n</html>\n",
         "Erreur : la réponse n'est pas une grille EiBi (1 station lisible sur 7 lignes) ; la base EiBi "
         "précédente est conservée."},
        {"stations fewer than the junk around them",
         "kHz:75;Time(UTC)\nx\ny\nz\n6070;0000-2400;;D;A;G;D\n6080;0000-2400;;D;B;G;D\n",
         "Erreur : la réponse n'est pas une grille EiBi (2 stations lisibles sur 5 lignes) ; la base EiBi "
         "précédente est conservée."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const EibiImport result = import_eibi(c.text);
        EXPECT_FALSE(result.committed);
        EXPECT_EQ(result.stored, 0u);
        EXPECT_EQ(result.status, c.status);
        EXPECT_EQ(names(stations_near(1000000)), (std::vector<std::string>{"Ancienne"}));
        EXPECT_FALSE(writer_active());
    }

    // Every row refused by the table: said with the database's reason.
    run("CREATE TRIGGER refuse BEFORE INSERT ON eibi BEGIN SELECT RAISE(ABORT, 'refusée'); END;");
    EibiImport refused = import_eibi("6070;0000-2400;;D;Radio X;G;D\n");
    EXPECT_FALSE(refused.committed);
    EXPECT_EQ(refused.status.rfind("Erreur : aucune station n'a pu être enregistrée (", 0), 0u)
        << refused.status;
    EXPECT_NE(refused.status.find("refusée"), std::string::npos) << refused.status;
    run("DROP TRIGGER refuse");

    // A statement that cannot be prepared (another program's table) is no success either.
    run("ALTER TABLE eibi RENAME COLUMN target TO cible");
    refused = import_eibi("6070;0000-2400;;D;Radio X;G;D\n");
    EXPECT_FALSE(refused.committed);
    EXPECT_EQ(refused.status.rfind("Erreur SQLite : ", 0), 0u) << refused.status;
    EXPECT_NE(refused.status.find("la base EiBi précédente est conservée."), std::string::npos);
    run("ALTER TABLE eibi RENAME COLUMN cible TO target");
    EXPECT_EQ(names(stations_near(1000000)), (std::vector<std::string>{"Ancienne"}));
}

// An answer far smaller than the schedule it would replace keeps the schedule (a
// cut answer); a tenth of it is enough, and a whole schedule still replaces it.
TEST_F(EibiTable, AnAnswerFarSmallerThanTheStoredScheduleKeepsIt) {
    const std::string schedule = schedule_text_to_utf8(real_schedule());
    // The header and the first `rows` rows of the real schedule.
    const auto first_rows = [&schedule](std::size_t rows) {
        std::size_t end = 0;
        for (std::size_t line = 0; line <= rows; ++line) end = schedule.find('\n', end) + 1;
        return schedule.substr(0, end);
    };
    import(schedule);
    ASSERT_EQ(count(), 9750);
    // A valid schedule cut short is not one.
    const EibiImport cut = import_eibi(first_rows(974));
    EXPECT_FALSE(cut.committed);
    EXPECT_EQ(cut.status, "Erreur : la réponse ne compte que 974 stations contre 9750 dans la base ; la base "
                          "EiBi précédente est conservée.");
    EXPECT_EQ(count(), 9750);
    EXPECT_FALSE(writer_active());

    // A tenth of the table is enough, and so are stations beside as much junk.
    EXPECT_TRUE(import_eibi(first_rows(975)).committed);
    EXPECT_EQ(count(), 975);
    const EibiImport halves =
        import_eibi(first_rows(0) + "junk\n<p>\n" + std::string(first_rows(200), first_rows(0).size()));
    EXPECT_TRUE(halves.committed) << halves.status;
    EXPECT_EQ(count(), 200);
    // A whole schedule replaces a small table, and the same one replaces itself.
    import(schedule);
    import(schedule);
    EXPECT_EQ(count(), 9750);
}

TEST_F(EibiTable, SearchesByFrequencyAndName) {
    std::string text;
    auto add = [&text](const std::string& khz, const std::string& name) {
        text += khz + ";0000-2400;;X;" + name + ";E;Eu\n";
    };
    for (const char* khz : {"9399.999", "9400", "9410", "9420", "9420.001"}) add(khz, std::string("F") + khz);
    add("12095", "BBC World Service");
    add("15000", "Club 9410 Nord");
    add("15010", "Club 9410");
    // Sixty stations a kHz apart from 6950 kHz, and two just beyond 100 kHz of 7000 kHz.
    for (int i = 0; i < 60; ++i) add(std::to_string(6950 + i), "Serie " + std::to_string(i));
    add("6899.999", "Trop bas");
    add("7100.001", "Trop haut");
    add("0", "Zero");
    add("3.5", "Bord");
    add("3.501", "Dehors");
    add("99999999999999999999", "Sature");
    // Just inside the edges of a search for 4100.1 kHz, and just outside.
    for (const char* khz : {"4090.099", "4090.1", "4110.1", "4110.101"}) add(khz, std::string("E") + khz);
    import(text);

    struct Case {
        const char* text;
        std::uint64_t frequency;
        std::vector<std::uint64_t> found;
    };
    const Case cases[] = {
        // A number is kHz: 10 kHz each side, both ends included.
        {"9410", 14074000, {9400000, 9410000, 9420000}},
        {"9410.0", 14074000, {9400000, 9410000, 9420000}},
        // As typed, not trimmed: a trailing space makes it a name search for "%9410 %".
        {"9410 ", 14074000, {15000000}},
        {"bbc", 14074000, {12095000}},
        {"B_C", 14074000, {12095000}}, // the operator's wildcards work
        {"World%Serv", 14074000, {12095000}},
        {"Nowhere", 14074000, {}},
        {"-5", 14074000, {0, 3500, 3501}}, // a negative kHz is 0 Hz
        {"9410,0", 14074000, {9400000, 9410000, 9420000}},
        {"+9410", 14074000, {9400000, 9410000, 9420000}},
        // The hertz of a fraction, exactly: a double lost one and missed the upper edge.
        {"4100.1", 14074000, {4090100, 4110100}},
        {"99999999999999999999", 14074000, {std::numeric_limits<std::int64_t>::max()}},
        {"1e30", 14074000, {}}, // no number in the one grammar: a name search
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("\"") + c.text + "\"");
        EXPECT_EQ(frequencies(search_eibi(c.text, c.frequency)), c.found);
    }

    // The empty text (also blank): at most 50, within 100 kHz, lowest first.
    for (const char* blank : {"", "   "}) {
        const auto window = frequencies(search_eibi(blank, 7000000));
        ASSERT_EQ(window.size(), 50u);
        EXPECT_EQ(window.front(), 6950000u);
        EXPECT_EQ(window.back(), 6999000u);
        EXPECT_TRUE(std::is_sorted(window.begin(), window.end()));
    }
    EXPECT_EQ(frequencies(search_eibi("", 30000)), (std::vector<std::uint64_t>{0, 3500, 3501}));

    // Within 2 kHz, no cap; the window starts at 0 below 2 kHz instead of wrapping.
    EXPECT_EQ(frequencies(stations_near(1500)), (std::vector<std::uint64_t>{0, 3500}));
    EXPECT_EQ(frequencies(stations_near(9411000)), (std::vector<std::uint64_t>{9410000}));
    EXPECT_EQ(frequencies(stations_near(6975000)).size(), 5u);
    EXPECT_EQ(frequencies(stations_near(std::numeric_limits<std::uint64_t>::max())),
              (std::vector<std::uint64_t>{std::numeric_limits<std::int64_t>::max()}));
}

TEST_F(EibiTable, RowsThatCannotBeReadAreSkipped) {
    import("5000;0000-2400;;X;Lisible;E;Eu\n");
    run("INSERT INTO eibi (frequency, station, time, language, target) VALUES "
        "(-5, 'Negative', '', '', ''), (5000100, X'52C3', '', '', ''), (5000200, 'Blob', X'00', '', ''), "
        "('abc', 'Texte', '', '', ''), (5000400.5, 'Reel', '', '', ''), "
        "(5000500, CAST(X'52C3' AS TEXT), '', '', '')");
    EXPECT_EQ(names(stations_near(5000000)), (std::vector<std::string>{"Lisible"}));
    EXPECT_EQ(names(search_eibi("", 5000000)), (std::vector<std::string>{"Lisible"}));
}

TEST(EibiQueries, WithoutADatabaseGiveEmptyListsAndCreateNothing) {
    test_support::TempFolder folder;
    EXPECT_TRUE(search_eibi("", 7000000).empty());
    EXPECT_TRUE(search_eibi("bbc", 7000000).empty());
    EXPECT_TRUE(stations_near(7000000).empty());
    EXPECT_FALSE(std::filesystem::exists("memories.db"));
    // A file that is no database: still empty lists.
    test_support::write_file("memories.db", "ceci n'est pas une base");
    EXPECT_TRUE(stations_near(7000000).empty());
    EXPECT_TRUE(search_eibi("x", 7000000).empty());
}

std::string long_schedule(int rows) {
    std::string text;
    for (int i = 0; i < rows; ++i) text += "7000;0000-2400;;X;Nouvelle " + std::to_string(i) + ";E;Eu\r\n";
    return text;
}

// An import of `rows` new stations at 7000 kHz on a thread of its own, held
// inside its open transaction, once `hold_at` rows are stored, until released.
class HeldImport {
  public:
    HeldImport(int rows, std::uint64_t hold_at)
        : text_(long_schedule(rows)), hold_at_(hold_at), thread_([this] {
              EibiImport result = import_eibi(text_, nullptr, [this](std::uint64_t stored) { hold(stored); });
              const std::lock_guard lock(mutex_);
              result_ = std::move(result);
              ended_ = true;
              changed_.notify_all();
          }) {}
    ~HeldImport() { join(); }
    HeldImport(const HeldImport&) = delete;
    HeldImport& operator=(const HeldImport&) = delete;

    // Until the import waits in its transaction; false if it ended without.
    bool held() {
        std::unique_lock lock(mutex_);
        changed_.wait_for(lock, 10min, [&] { return held_ || ended_; });
        return held_ && !ended_;
    }
    void release() {
        const std::lock_guard lock(mutex_);
        released_ = true;
        changed_.notify_all();
    }
    const EibiImport& join() {
        release();
        if (thread_.joinable()) thread_.join();
        return result_;
    }

  private:
    void hold(std::uint64_t stored) {
        std::unique_lock lock(mutex_);
        if (stored < hold_at_ || held_) return;
        held_ = true;
        changed_.notify_all();
        changed_.wait(lock, [&] { return released_; });
    }

    std::string text_;
    std::uint64_t hold_at_;
    std::mutex mutex_;
    std::condition_variable changed_;
    bool held_ = false;
    bool released_ = false;
    bool ended_ = false;
    EibiImport result_;
    std::thread thread_;
};

TEST_F(EibiTable, ReadersSeeThePreviousRowsUntilTheCommit) {
    // Held once rows were written, then again with nearly all of them written.
    for (const std::uint64_t hold_at : {1u, 99000u}) {
        // A one-row schedule would not replace the 100 000 rows of the last round.
        ASSERT_EQ(open_database().execute("DELETE FROM eibi"), std::nullopt);
        import("7000;0000-2400;;X;Ancienne;E;Eu\n");
        HeldImport importer(100000, hold_at);
        ASSERT_TRUE(importer.held()) << hold_at;
        EXPECT_TRUE(writer_active());
        EXPECT_EQ(names(stations_near(7000000)), (std::vector<std::string>{"Ancienne"})) << hold_at;
        EXPECT_TRUE(search_eibi("Nouvelle", 0).empty()) << hold_at;
        EXPECT_EQ(count(), 1) << hold_at;
        const EibiImport& result = importer.join();
        EXPECT_TRUE(result.committed);
        EXPECT_EQ(result.stored, 100000u);
        EXPECT_EQ(search_eibi("Nouvelle", 0).size(), 50u);
        EXPECT_EQ(count(), 100000);
    }
}

TEST_F(EibiTable, AWriteDuringTheImportWaitsThenSucceedsOrFailsWhole) {
    HeldImport importer(100000, 1);
    ASSERT_TRUE(importer.held());
    // The import keeps its write lock for longer than any write waits: refused whole.
    const auto refused = save_settings({{"frequency_a", "7000000"}, {"vfo_step", "100"}});
    EXPECT_TRUE(refused.has_value());
    EXPECT_TRUE(load_settings().empty());

    // Begun while the import holds the lock, which it then lets go: waits and succeeds,
    // or if the commit outlasts the wait, fails whole.
    std::optional<std::string> error;
    std::thread writer([&] { error = save_settings({{"frequency_a", "7000000"}, {"vfo_step", "100"}}); });
    importer.release();
    const EibiImport& result = importer.join();
    writer.join();
    EXPECT_TRUE(result.committed) << result.status;
    EXPECT_EQ(result.stored, 100000u);
    const SettingsMap stored = load_settings();
    if (!error) {
        EXPECT_EQ(stored.at("frequency_a"), "7000000");
        EXPECT_EQ(stored.at("vfo_step"), "100");
    } else {
        EXPECT_TRUE(stored.empty()) << *error;
    }
}

TEST_F(EibiTable, AStoppedImportRollsBackAndKeepsThePreviousRows) {
    import("7000;0000-2400;;X;Ancienne;E;Eu\n");
    const std::atomic<bool> stop{true};
    const EibiImport result = import_eibi(long_schedule(1000), &stop);
    EXPECT_FALSE(result.committed);
    EXPECT_EQ(names(stations_near(7000000)), (std::vector<std::string>{"Ancienne"}));
    EXPECT_FALSE(writer_active());
}

} // namespace
} // namespace kestrane
