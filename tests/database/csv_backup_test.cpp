// Backups of the three tables against real files and a real memories.db in a
// temporary folder: exports, imports, round trips and what a failure leaves behind.
#include "database/csv_backup.h"
#include "database/database.h"
#include "database/eibi.h"
#include "helpers/temp_folder.h"
#include "support/windows1252.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <functional>
#include <random>
#include <sys/resource.h>

namespace kestrane {
namespace {

namespace fs = std::filesystem;
using test_support::read_file;
using test_support::write_file;
using Rows = std::vector<std::string>;

// Each test runs in a fresh temporary folder with its own memories.db. SetUp loads the 23 preset
// memories first, so every test starts from those rows, and the header-only test below can check
// that they come back.
class CsvBackup : public test_support::InTempFolder {
  protected:
    void SetUp() override { ASSERT_EQ(init_and_load_memories().size(), 23u); }

    // Each statement opens its own connection, so nothing stays open between steps. The ASSERT
    // returns only from run, so the calling test goes on after a failed statement.
    static void run(const std::string& sql) {
        const auto error = open_database().execute(sql.c_str());
        ASSERT_FALSE(error) << sql << ": " << *error;
    }
    // Every row of the query, its columns as text joined by "|" (NULL as "NULL").
    static Rows rows(const char* sql) {
        // If the prepare fails, the statement stays null, the loop never steps, and an empty list
        // comes back with the failure recorded.
        const Connection db = open_database();
        sqlite3_stmt* statement = nullptr;
        EXPECT_EQ(sqlite3_prepare_v2(db.get(), sql, -1, &statement, nullptr), SQLITE_OK) << sql;
        Rows out;
        while (statement != nullptr && sqlite3_step(statement) == SQLITE_ROW) {
            std::string line;
            for (int c = 0; c < sqlite3_column_count(statement); ++c) {
                if (c > 0) line += '|';
                // Every column is read as text, so numbers compare in their decimal form, for
                // instance 7074000 for a frequency.
                const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, c));
                line += text != nullptr ? text : "NULL";
            }
            out.push_back(line);
        }
        sqlite3_finalize(statement);
        return out;
    }
    // Rows are ordered by id, so a comparison also checks the order in which rows were inserted.
    // Tests that care only about content sort both sides first.
    static Rows memory_rows() {
        return rows(
            "SELECT category, name, frequency, mode, is_data, filter, preamp FROM memories ORDER BY id");
    }
    static Rows eibi_rows() {
        return rows("SELECT frequency, station, time, language, target FROM eibi ORDER BY id");
    }
    // The memory list without the ids the database assigns.
    static std::vector<Memory> without_ids(std::vector<Memory> memories) {
        // Ids are zeroed so the lists compare on content alone, since an import gives the rows new
        // ids.
        for (Memory& memory : memories) memory.id = 0;
        return memories;
    }
    // A recursive query counts i from 1 to count and inserts one row for each. With count 3 the
    // frequencies are 5005000, 5010000 and 5015000, and the stations are "Station 1" to "Station
    // 3".
    static void insert_eibi(int count) {
        run("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " +
            std::to_string(count) +
            ") INSERT INTO eibi (frequency, station, time, language, target) "
            "SELECT 5000000 + i * 5000, 'Station ' || i, '0000-2400', 'F', 'Eu' FROM n");
    }
};

TEST_F(CsvBackup, MemoriesRoundTripRenumbersIdsAndKeepsQuotesAndSemicolons) {
    // Three of the presets are kept beside the four rows inserted next, so the list holds 3 + 4 =
    // 7.
    run("DELETE FROM memories WHERE id > 3");
    run("INSERT INTO memories (category, name, frequency, mode, is_data, filter, preamp) VALUES "
        "('DX; \"rare\"', 'Say \"hi\"; then go', 7074000, 'USB', 1, 3, 2), "
        "('DX; \"rare\"', 'x', 30000, 'LSB', 0, 2, 0), "
        "('Émetteurs', '📻 \"Radio\" ;;', 74800000, 'FM', 0, 1, 1), "
        "('plain', 'lower-case mode', 1000000, 'cw', 0, 1, 0)");
    const std::vector<Memory> before = list_memories();
    ASSERT_EQ(before.size(), 7u);

    ASSERT_EQ(export_memories_csv("memories_backup.csv"), std::nullopt);
    const std::string file = read_file("memories_backup.csv");
    // Fields are separated by semicolons under a header line. A field holding a semicolon or a
    // quote is wrapped in quotes, with each inner quote doubled.
    EXPECT_TRUE(file.starts_with("category;name;frequency;mode;is_data;filter;preamp\n")) << file;
    EXPECT_NE(file.find("\n\"DX; \"\"rare\"\"\";\"Say \"\"hi\"\"; then go\";7074000;USB;1;3;2\n"),
              std::string::npos)
        << file;
    // The row stored with mode 'cw' is exported as AM, so the file holds the mode as list_memories
    // reads it, not the stored text.
    EXPECT_NE(file.find("\nplain;lower-case mode;1000000;AM;0;1;0\n"), std::string::npos)
        << "the mode as read";
    // Every line, the last one included, ends with a bare line feed.
    EXPECT_EQ(file.find('\r'), std::string::npos);
    EXPECT_TRUE(file.ends_with('\n'));

    // A row that is not in the file is inserted first; the comparison below shows that the import
    // replaces the table instead of adding to it.
    run("DELETE FROM memories");
    run("INSERT INTO memories (category, name, frequency, mode) VALUES ('gone', 'gone', 1, 'AM')");
    ASSERT_EQ(import_memories_csv("memories_backup.csv"), std::nullopt);
    const std::vector<Memory> after = list_memories();
    // before came from list_memories, which already reports the 'cw' row as AM, so the lists match
    // even though the stored text changed.
    EXPECT_EQ(without_ids(after), without_ids(before));
    EXPECT_NE(after.front().id, before.front().id) << "the ids are the database's, not the file's";
}

TEST_F(CsvBackup, AnyTextSurvivesExportThenImportByteForByte) {
    run("DELETE FROM memories");
    // The rows cover a line feed, a carriage return plus line feed, a lone carriage return, inner
    // quotes, surrounding spaces and non-ASCII text, in both category and name.
    run("INSERT INTO memories (category, name, frequency, mode) VALUES "
        "('cat', 'first' || char(10) || 'second', 7000000, 'AM'), ('cat', 'whole', 7100000, 'AM'), "
        "('a' || char(13) || char(10) || 'b', 'cr' || char(13) || 'alone', 7200000, 'USB'), "
        "('q', '\"quoted\"' || char(10) || '\"\"; and ;', 7300000, 'CW'), "
        "(' spaces ', 'n' || char(10), 7400000, 'FM'), ('🔴 é', char(10) || 'x' || char(10), 7500000, 'LSB')");
    const Rows before = memory_rows();
    ASSERT_EQ(export_memories_csv("m.csv"), std::nullopt);
    // A field with a line feed is quoted and keeps the line feed as it is; the next record starts
    // on the following line.
    EXPECT_NE(
        read_file("m.csv").find("\ncat;\"first\nsecond\";7000000;AM;0;1;0\ncat;whole;7100000;AM;0;1;0\n"),
        std::string::npos);
    run("DELETE FROM memories");
    ASSERT_EQ(import_memories_csv("m.csv"), std::nullopt);
    Rows after = memory_rows();
    Rows expected = before;
    // Both sides are sorted, so the test checks content and not row order.
    std::sort(after.begin(), after.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(after, expected);
}

// A record is stored only with values the radio and the lists can use; any other
// is refused by its line (counted from the header, line breaks inside quotes
// included), and the rest of the file still goes in.
TEST_F(CsvBackup, MemoryRowsOutOfRangeAreRefusedByLineAndTheRestImported) {
    struct Case {
        const char* record;
        const char* stored; // nullptr: refused
    };
    // Accepted forms are a leading plus sign, empty optional fields (stored as 0, 1, 0), fields
    // past the seventh (dropped) and the frequency edges 30000 and 74800000. Each refused case
    // breaks one rule: a frequency outside that range or not plain digits, filter 0 or 9, preamp
    // 9, is_data 2, an unknown or lower-case mode, a blank name or category, or fewer than four
    // fields.
    const Case cases[] = {
        {"four;fields;7100000;LSB", "four|fields|7100000|LSB|0|1|0"},
        {"all;seven;3500000;CW;1;3;2", "all|seven|3500000|CW|1|3|2"},
        {"plus;sign;+3500000;CW;+1;+2;+1", "plus|sign|3500000|CW|1|2|1"},
        {"empty;optional fields;14000000;USB;;;", "empty|optional fields|14000000|USB|0|1|0"},
        {"extra;fields;14000000;USB;1;3;2;kept out;x", "extra|fields|14000000|USB|1|3|2"},
        {"lowest;edge;30000;AM", "lowest|edge|30000|AM|0|1|0"},
        {"highest;edge;74800000;FM", "highest|edge|74800000|FM|0|1|0"},
        {"\"two\nlines\";name;7100000;AM", "two\nlines|name|7100000|AM|0|1|0"},
        {"max;int64;9223372036854775807;AM;0;1;0", nullptr},
        {"beyond;uint64;18446744073709551616;AM", nullptr},
        {"zero;frequency;0;AM", nullptr},
        {"below;range;29999;AM", nullptr},
        {"above;range;74800001;AM", nullptr},
        {"not;a number;7.1 MHz;USB", nullptr},
        {"spaced;frequency; 7100000 ;USB", nullptr},
        {"negative;frequency;-7100000;USB", nullptr},
        {"filter;zero;7100000;AM;0;0;0", nullptr},
        {"filter;nine;7100000;AM;0;9;0", nullptr},
        {"preamp;nine;7100000;AM;0;1;9", nullptr},
        {"data;two;7100000;AM;2;1;0", nullptr},
        {"unknown;mode;7100000;RTTY", nullptr},
        {"lower-case;mode;7100000;usb", nullptr},
        {"blank name;   ;7100000;AM", nullptr},
        {";no category;7100000;AM", nullptr},
        {"too;few;7100000", nullptr},
        {"after;the refused;7200000;AM", "after|the refused|7200000|AM|0|1|0"},
    };
    std::string file = "category;name;frequency;mode;is_data;filter;preamp\n";
    Rows expected;
    std::vector<std::uint64_t> refused;
    std::uint64_t line = 2;
    for (const Case& c : cases) {
        file += std::string(c.record) + "\n";
        if (c.stored != nullptr)
            expected.emplace_back(c.stored);
        else
            refused.push_back(line);
        line += static_cast<std::uint64_t>(std::count(c.record, c.record + std::strlen(c.record), '\n')) + 1;
    }
    file += "\n;;;\n"; // empty records are no rows, and not refused either
    write_file("m.csv", file);
    // Only the first kNamedRefusals refused lines are listed by number. The seventeen refused
    // cases here must be at least that many.
    std::vector<std::uint64_t> named(refused.begin(), refused.begin() + kNamedRefusals);

    // The counting pass and the import must agree on the rows, the refusals and the named lines.
    auto found = memories_csv_rows("m.csv");
    ASSERT_TRUE(std::holds_alternative<CsvFileRows>(found));
    const CsvFileRows& asked = std::get<CsvFileRows>(found);
    EXPECT_EQ(asked.rows, expected.size());
    EXPECT_EQ(asked.refused, refused.size());
    EXPECT_EQ(asked.refused_lines, named);

    const CsvTableImport result = import_memories_csv_rows("m.csv");
    ASSERT_FALSE(result.error) << *result.error;
    EXPECT_EQ(result.rows.rows, expected.size());
    EXPECT_EQ(result.rows.refused, refused.size());
    EXPECT_EQ(result.rows.refused_lines, named);
    // The rows must match exactly: the presets are gone, the accepted rows keep file order, and
    // the last record is stored after all the refusals.
    EXPECT_EQ(memory_rows(), expected);
}

// A station or memory text a spreadsheet would run is written with a "'" inside
// quotes; the import takes it off, so export, import and export again give the
// same rows and the same file.
TEST_F(CsvBackup, TextsASpreadsheetWouldRunAreGuardedAndRoundTripByteForByte) {
    run("DELETE FROM memories");
    // The texts start with =, +, -, @, a tab or a carriage return, or already start with one or
    // two quotes. One text has an = that is not its first character.
    run("INSERT INTO memories (category, name, frequency, mode) VALUES "
        "('=cmd|'' /C calc''!A0', '+33 relais', 7000000, 'AM'), ('@groupe', '-10 dB', 7100000, 'USB'), "
        "('''=déjà gardé', '''Allo', 7200000, 'LSB'), (char(9) || 'tab', char(13) || 'cr', 7300000, 'CW'), "
        "('normal', 'Radio = FM', 7400000, 'FM'), ('''''-deux', '=\"a;b\"', 7500000, 'AM')");
    run("INSERT INTO eibi (frequency, station, time, language, target) VALUES "
        "(6070000, '=1+1', '0000-2400', '-TY', '@Eu'), (6080000, '''-x', '+0100', '', ''), "
        "(0, '-', '-', '-', '-'), (9790000, 'RFI', '0000-2400', 'F', 'Eu')");
    const Rows memories = memory_rows(), eibi = eibi_rows();

    ASSERT_EQ(export_memories_csv("m.csv"), std::nullopt);
    ASSERT_EQ(export_eibi_csv("e.csv"), std::nullopt);
    const std::string memories_file = read_file("m.csv"), eibi_file = read_file("e.csv");
    // A guarded text gets one more leading quote and is wrapped in quotes, so "'=déjà gardé"
    // becomes "''=déjà gardé". 'Allo, whose quote is not followed by a formula sign, is written
    // bare. The eibi frequency 0 is a number and is not guarded, and the empty language and target
    // stay empty.
    const std::pair<const std::string*, const char*> written[] = {
        {&memories_file, "\n\"'=cmd|' /C calc'!A0\";\"'+33 relais\";7000000;AM;0;1;0\n"},
        {&memories_file, "\n\"''=déjà gardé\";'Allo;7200000;LSB;0;1;0\n"},
        {&memories_file, "\n\"'@groupe\";\"'-10 dB\";7100000;USB;0;1;0\n"},
        {&memories_file, "\n\"'''-deux\";\"'=\"\"a;b\"\"\";7500000;AM;0;1;0\n"},
        {&memories_file, "\nnormal;Radio = FM;7400000;FM;0;1;0\n"},
        {&eibi_file, "\n6070000;\"'=1+1\";0000-2400;\"'-TY\";\"'@Eu\"\n"},
        {&eibi_file, "\n6080000;\"''-x\";\"'+0100\";;\n"},
        {&eibi_file, "\n0;\"'-\";\"'-\";\"'-\";\"'-\"\n"},
    };
    for (const auto& [file, line] : written) EXPECT_NE(file->find(line), std::string::npos) << line;
    // No field of either file begins as a formula (a number's sign aside, none is negative here).
    for (const std::string* file : {&memories_file, &eibi_file})
        for (const char* start : {"\n=", "\n+", "\n-", "\n@", ";=", ";+", ";-", ";@"})
            EXPECT_EQ(file->find(start), std::string::npos) << start;

    run("DELETE FROM memories");
    run("DELETE FROM eibi");
    // Both tables are emptied first, so the rows seen next come only from the files.
    ASSERT_EQ(import_memories_csv("m.csv"), std::nullopt);
    ASSERT_EQ(import_eibi_csv("e.csv"), std::nullopt);
    Rows memories_after = memory_rows(), memories_before = memories;
    std::sort(memories_after.begin(), memories_after.end());
    std::sort(memories_before.begin(), memories_before.end());
    EXPECT_EQ(memories_after, memories_before);
    // The eibi rows are compared unsorted, since that import keeps storage order.
    EXPECT_EQ(eibi_rows(), eibi);
    ASSERT_EQ(export_memories_csv("m2.csv"), std::nullopt);
    ASSERT_EQ(export_eibi_csv("e2.csv"), std::nullopt);
    // A second export that matches the first byte for byte shows the import removed exactly the
    // quote the export had added.
    EXPECT_EQ(read_file("m2.csv"), memories_file);
    EXPECT_EQ(read_file("e2.csv"), eibi_file);
}

// A file holding only the header empties the memories; the next init_and_load_memories gives the
// 23 presets again.
TEST_F(CsvBackup, HeaderOnlyEmptiesTheMemoriesAndTheReloadSeedsThePresets) {
    run("INSERT INTO memories (category, name, frequency, mode) VALUES ('mine', 'mine', 7000000, 'AM')");
    write_file("m.csv", "category;name;frequency;mode;is_data;filter;preamp\n");
    ASSERT_EQ(import_memories_csv("m.csv"), std::nullopt);
    EXPECT_TRUE(memory_rows().empty());
    EXPECT_EQ(init_and_load_memories().size(), 23u);
}

TEST_F(CsvBackup, SettingsRoundTripWritesTheStoredTableSortedAndMergesOnImport) {
    ASSERT_EQ(save_settings({{"port_name", "/dev/ttyUSB0"},
                             {"af_gain", "60"},
                             {"odd;key", "a \"quoted\" value"},
                             {"empty", ""}}),
              std::nullopt);
    ASSERT_EQ(export_settings_csv("s.csv"), std::nullopt);
    // The export lists the stored settings sorted by key and quotes "odd;key" like any other
    // field.
    EXPECT_EQ(
        read_file("s.csv"),
        "key;value\naf_gain;60\nempty;\n\"odd;key\";\"a \"\"quoted\"\" value\"\nport_name;/dev/ttyUSB0\n");

    // After these changes, af_gain and empty hold new values and only_here is new. The import puts
    // back the file's values for the keys the file holds and keeps only_here, so it merges instead
    // of replacing.
    ASSERT_EQ(save_settings({{"af_gain", "200"}, {"empty", "now set"}, {"only_here", "kept"}}), std::nullopt);
    ASSERT_EQ(import_settings_csv("s.csv"), std::nullopt);
    EXPECT_EQ(load_settings(), (SettingsMap{{"port_name", "/dev/ttyUSB0"},
                                            {"af_gain", "60"},
                                            {"odd;key", "a \"quoted\" value"},
                                            {"empty", ""},
                                            {"only_here", "kept"}}));
}

TEST_F(CsvBackup, SettingsLinesOfOneFieldChangeNothingAndStillSucceed) {
    ASSERT_EQ(save_settings({{"agc", "2"}}), std::nullopt);
    // "agc" and "baud_rate" have one field and are skipped, as is the blank line.
    // "mode;CW;extra;fields" sets mode from its first two fields only.
    write_file("s.csv", "key;value\nagc\n\nbaud_rate\nmode;CW;extra;fields\n");
    ASSERT_EQ(import_settings_csv("s.csv"), std::nullopt);
    EXPECT_EQ(load_settings(), (SettingsMap{{"agc", "2"}, {"mode", "CW"}}));

    // A file with nothing but one-field lines still reports success and changes nothing.
    write_file("s.csv", "key;value\nagc\nfrequency\n");
    ASSERT_EQ(import_settings_csv("s.csv"), std::nullopt);
    EXPECT_EQ(load_settings(), (SettingsMap{{"agc", "2"}, {"mode", "CW"}}));
}

TEST_F(CsvBackup, EibiRoundTripKeepsStorageOrderAndEveryText) {
    // Rows are inserted out of frequency order to show the export keeps storage order. The spaces
    // around " Radio Ñandú " are written without quotes and come back as they were.
    run("INSERT INTO eibi (frequency, station, time, language, target) VALUES "
        "(15300000, 'RFI; \"Afrique\"', '0600-0700', 'F', 'Af'), "
        "(6070000, 'Channel 292', '0000-2400', 'E', 'Eu'), "
        "(9790000, ' Radio Ñandú ', '1200-1300', '', ''), "
        "(5960000, 'The Mighty KBC', '0000-0200', 'E', 'NAm')");
    insert_eibi(200);
    const Rows before = eibi_rows();
    ASSERT_EQ(export_eibi_csv("e.csv"), std::nullopt);
    const std::string file = read_file("e.csv");
    EXPECT_TRUE(file.starts_with("frequency;station;time;language;target\n"
                                 "15300000;\"RFI; \"\"Afrique\"\"\";0600-0700;F;Af\n"
                                 "6070000;Channel 292;0000-2400;E;Eu\n"
                                 "9790000; Radio Ñandú ;1200-1300;;\n"))
        << file.substr(0, 300);

    run("DELETE FROM eibi");
    // A stale row in the emptied table checks that the import replaces the table instead of adding
    // to it.
    run("INSERT INTO eibi (frequency, station, time, language, target) VALUES (1, 'old', '', '', '')");
    ASSERT_EQ(import_eibi_csv("e.csv"), std::nullopt);
    EXPECT_EQ(eibi_rows(), before);
}

TEST_F(CsvBackup, RealScheduleSurvivesExportAndImport) {
    // The real Latin-1 schedule as the download stores it, then out to a backup and back.
    const std::string body = read_file(std::filesystem::path(KESTRANE_TEST_DATA) / "eibi" / "sked-a25.csv");
    // schedule_text_to_utf8 turns the Latin-1 download into UTF-8 before import_eibi stores it;
    // this file is expected to give 9750 rows.
    const EibiImport stored = import_eibi(schedule_text_to_utf8(body));
    ASSERT_TRUE(stored.committed) << stored.status;
    const Rows before = eibi_rows();
    ASSERT_EQ(before.size(), 9750u);
    ASSERT_EQ(export_eibi_csv("eibi_backup.csv"), std::nullopt);
    run("DELETE FROM eibi");
    ASSERT_EQ(import_eibi_csv("eibi_backup.csv"), std::nullopt);
    EXPECT_EQ(eibi_rows(), before);
    // "Rádio" in a stored row shows that accented text came through the conversion and the backup
    // unchanged.
    EXPECT_TRUE(std::any_of(before.begin(), before.end(),
                            [](const std::string& row) { return row.find("Rádio") != std::string::npos; }));
}

TEST_F(CsvBackup, EibiImportTakesTextsAsReadAndRefusesRowsWithoutAFrequency) {
    write_file("e.csv", "kHz:75;Time(UTC):93;Days:59\n"
                        "9790000;Radio;0000-2400;F;Eu\n"
                        "16300; spaced texts ; 0100-0200 ; F ;Eu;extra\n"
                        "four;fields;only;here\n"
                        "abc;bad frequency;;;\n"
                        "9790.5;kHz, not Hz;;;\n"
                        "9223372036854775808;beyond the table;;;\n"
                        "0;zero is a number;;;\n");
    const CsvTableImport result = import_eibi_csv_rows("e.csv");
    ASSERT_FALSE(result.error) << *result.error;
    EXPECT_EQ(result.rows.refused_lines, (std::vector<std::uint64_t>{4, 5, 6, 7}));
    EXPECT_EQ(eibi_rows(), (Rows{"9790000|Radio|0000-2400|F|Eu", "16300| spaced texts | 0100-0200 | F |Eu",
                                 "0|zero is a number|||"}));
}

// Rows the table refuses on their own are dropped; a database failure part-way
// through the file rolls the whole import back.
TEST_F(CsvBackup, RefusedRowsAreDroppedButAFailurePartWayChangesNothing) {
    const Rows presets = memory_rows();
    run("CREATE TRIGGER refuse BEFORE INSERT ON memories WHEN NEW.name = 'refused' "
        "BEGIN SELECT RAISE(ABORT, 'not this one'); END;");
    write_file("m.csv", "h\na;kept;7000001;AM\na;refused;7000002;AM\na;kept too;7000003;AM\n");
    const CsvTableImport kept = import_memories_csv_rows("m.csv");
    ASSERT_EQ(kept.error, std::nullopt);
    EXPECT_EQ(kept.rows.refused_lines, (std::vector<std::uint64_t>{3})) << "named like the others";
    EXPECT_EQ(memory_rows(), (Rows{"a|kept|7000001|AM|0|1|0", "a|kept too|7000003|AM|0|1|0"}));

    run("DROP TRIGGER refuse");
    run("DELETE FROM memories");
    run("INSERT INTO memories (category, name, frequency, mode) VALUES ('mine', 'mine', 7000000, 'AM')");
    // An error of the database itself at the second row (not a refusal of that row).
    run("CREATE TRIGGER breaks BEFORE INSERT ON memories WHEN NEW.name = 'breaks' "
        "BEGIN SELECT abs(-9223372036854775807 - 1); END;");
    write_file("m.csv", "h\na;first;7000001;AM\na;breaks;7000002;AM\na;third;7000003;AM\n");
    const auto error = import_memories_csv("m.csv");
    ASSERT_TRUE(error);
    // abs of the smallest 64-bit integer makes SQLite report "integer overflow". That is an error
    // of the statement, not a refusal of the row, so the whole import is undone and even the
    // 'first' row is not kept.
    EXPECT_EQ(*error, "integer overflow");
    EXPECT_EQ(memory_rows(), (Rows{"mine|mine|7000000|AM|0|1|0"}));
}

// Seeded random files: each import either succeeds with at most one row a line, or
// fails and leaves the table as it was.
TEST_F(CsvBackup, RandomFilesGiveAnOutcomeAndNeverAPartialTable) {
    // The seed is fixed, so every run builds the same thirty files from up to 59 random pieces.
    // The pieces are separators, quotes, each line ending, numbers with and without a sign, a byte
    // that is not UTF-8, and an empty piece.
    std::mt19937 generator(4400);
    const std::string pieces[] = {";",  "\"",  "\n", "\r\n", "\r",   "7100000", "+5",
                                  "-1", "USB", "é",  "x",    "\xFF", ""};
    for (int round = 0; round < 30; ++round) {
        std::string content;
        for (unsigned n = generator() % 60; n > 0; --n) content += pieces[generator() % std::size(pieces)];
        write_file("random.csv", content);
        // Only line feeds are counted, plus one for the last line; a lone carriage return does not
        // end a record.
        const auto lines = static_cast<std::size_t>(std::count(content.begin(), content.end(), '\n')) + 1;
        using Import = std::optional<std::string> (*)(const fs::path&);
        using Table = Rows (*)();
        const std::pair<Import, Table> replaced[] = {{import_memories_csv, memory_rows},
                                                     {import_eibi_csv, eibi_rows}};
        for (const auto& [import, table] : replaced) {
            const Rows before = table();
            // A returned text means the import failed, and then the table must be exactly as
            // before. On success the table may hold at most one row for each line of the file.
            if (import("random.csv")) {
                EXPECT_EQ(table(), before) << content;
            } else {
                EXPECT_LE(table().size(), lines) << content;
            }
        }
        const SettingsMap settings = load_settings();
        // Settings are checked only after a failure, since a successful import may change them.
        if (import_settings_csv("random.csv")) {
            EXPECT_EQ(load_settings(), settings) << content;
        }
    }
}

TEST_F(CsvBackup, UnreadableImportFilesChangeNothing) {
    ASSERT_EQ(save_settings({{"agc", "2"}}), std::nullopt);
    insert_eibi(3);
    const Rows memories = memory_rows(), eibi = eibi_rows();
    const SettingsMap settings = load_settings();

    fs::create_directory("folder");
    const std::pair<const char*, const char*> files[] = {
        {"folder", "Is a directory"},
        {"missing/backup.csv", "No such file or directory"},
    };
    using Import = std::optional<std::string> (*)(const fs::path&);
    for (Import import : {import_settings_csv, import_memories_csv, import_eibi_csv}) {
        // Each import gives the system's own error text for a folder and for a file in a missing
        // folder, and none of them changes a table.
        for (const auto& [name, message] : files) EXPECT_EQ(import(name), message) << name;
    }
    EXPECT_EQ(memory_rows(), memories);
    EXPECT_EQ(eibi_rows(), eibi);
    EXPECT_EQ(load_settings(), settings);
}

// Another connection (the schedule download, say) holds the write lock: each import
// waits for the busy timeout once, then fails with the database's text.
// An import is a click the operator waits on: a held database is said after the
// brief wait, not the long one.
TEST_F(CsvBackup, ImportWhileTheWriteLockIsHeldWaitsBrieflyThenFailsAndChangesNothing) {
    ASSERT_EQ(save_settings({{"agc", "2"}}), std::nullopt);
    insert_eibi(3);
    const Rows memories = memory_rows(), eibi = eibi_rows();
    write_file("m.csv", "h\na;b;7000000;AM\n");
    write_file("e.csv", "h\n1;b;c;d;e\n");
    std::string settings = "h\n";
    // The file has ten rows, so an import that waited once for each row would take about ten brief
    // timeouts and break the upper bound below.
    for (const char* key : {"agc", "mode", "filter", "af_gain", "rf_gain", "squelch", "vfo_step", "preamp",
                            "split_active", "tx_lock"})
        settings += std::string(key) + ";3\n";
    write_file("s.csv", settings);

    const Connection holder = open_database();
    // BEGIN IMMEDIATE takes the write lock at once and keeps it, together with the 'held' row,
    // until the ROLLBACK below.
    ASSERT_EQ(holder.execute("BEGIN IMMEDIATE; INSERT INTO settings VALUES ('held', '1');"), std::nullopt);
    const std::pair<std::function<std::optional<std::string>()>, const char*> imports[] = {
        {[] { return import_memories_csv("m.csv"); }, "memories"},
        {[] { return import_eibi_csv("e.csv"); }, "eibi"},
        {[] { return import_settings_csv("s.csv"); }, "settings"},
    };
    for (const auto& [import, name] : imports) {
        const auto start = std::chrono::steady_clock::now();
        const auto error = import();
        const auto waited = std::chrono::steady_clock::now() - start;
        EXPECT_EQ(error, "memories.db est occupé par un autre programme (database is locked)") << name;
        // The wait must reach four fifths of kBriefBusyTimeoutMs and stay under eight times that
        // value.
        EXPECT_GE(waited, std::chrono::milliseconds(kBriefBusyTimeoutMs * 4 / 5)) << name;
        // Once, not once for each of the ten rows.
        EXPECT_LT(waited, std::chrono::milliseconds(kBriefBusyTimeoutMs * 8)) << name;
    }
    ASSERT_EQ(holder.execute("ROLLBACK;"), std::nullopt);
    EXPECT_EQ(memory_rows(), memories);
    EXPECT_EQ(eibi_rows(), eibi);
    // The rollback also drops the holder's 'held' row, so the settings hold only agc.
    EXPECT_EQ(load_settings(), (SettingsMap{{"agc", "2"}}));
}

TEST_F(CsvBackup, ExportsOfAnUnreadableDatabase) {
    // memories.db is overwritten with 8192 bytes of 'x'. The settings and memories exports still
    // succeed with only their headers, while the eibi export fails with SQLite's own text and
    // leaves no file.
    write_file("memories.db", std::string(8192, 'x'));
    ASSERT_EQ(export_settings_csv("s.csv"), std::nullopt);
    ASSERT_EQ(export_memories_csv("m.csv"), std::nullopt);
    EXPECT_EQ(read_file("s.csv"), "key;value\n");
    EXPECT_EQ(read_file("m.csv"), "category;name;frequency;mode;is_data;filter;preamp\n");
    const auto error = export_eibi_csv("e.csv");
    ASSERT_TRUE(error);
    EXPECT_EQ(*error, "file is not a database");
    EXPECT_FALSE(fs::exists("e.csv"));
}

// Every failing export leaves the earlier backup byte for byte and no temporary file.
class FailedExport : public CsvBackup {
  protected:
    void SetUp() override {
        CsvBackup::SetUp();
        // A thousand eibi rows make the eibi export long enough to be cut off part-way. Each
        // target file starts out holding the same previous text.
        insert_eibi(1000);
        ASSERT_EQ(save_settings({{"agc", "2"}, {"port_name", "/dev/ttyUSB0"}}), std::nullopt);
        for (const char* name : {"s.csv", "m.csv", "e.csv"}) write_file(name, previous);
    }
    void expect_untouched() {
        for (const char* name : {"s.csv", "m.csv", "e.csv"}) EXPECT_EQ(read_file(name), previous) << name;
        // Names starting with memories.db belong to the database. Any name other than the three
        // targets is something an export left behind, and it makes the list fail.
        Rows names; // the database's own files aside
        for (const auto& entry : fs::directory_iterator(folder_.path())) {
            std::string name = entry.path().filename().string();
            if (!name.starts_with("memories.db")) names.push_back(std::move(name));
        }
        std::sort(names.begin(), names.end());
        EXPECT_EQ(names, (Rows{"e.csv", "m.csv", "s.csv"}));
    }
    const std::string previous = "the previous backup\n";
};

TEST_F(FailedExport, WriteErrorPartWayThroughTheFile) {
    // The system refuses to let a file grow past 16 bytes: the write fails after it
    // began. The database's side files are made before, by a connection kept open.
    const Connection keep = open_database();
    // The soft RLIMIT_FSIZE is set to 16 bytes while SIGXFSZ is ignored, so a write past the limit
    // fails with "File too large" instead of ending the process. The limit and the handler are
    // restored before the checks.
    struct rlimit saved {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    const auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = saved;
    small.rlim_cur = 16;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    const auto settings = export_settings_csv("s.csv");
    const auto memories = export_memories_csv("m.csv");
    const auto eibi = export_eibi_csv("e.csv");
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, old_handler);

    // Each failure text is the disk-full message followed by the system's text.
    EXPECT_EQ(settings, "disque plein (File too large)");
    EXPECT_EQ(memories, "disque plein (File too large)");
    EXPECT_EQ(eibi, "disque plein (File too large)");
    expect_untouched();
}

TEST_F(FailedExport, DatabaseErrorPartWayThroughTheEibiRows) {
    // The rows come through a view that fails at the 500th.
    run("ALTER TABLE eibi RENAME TO eibi_rows");
    run("CREATE VIEW eibi AS SELECT CASE WHEN id = 500 THEN abs(-9223372036854775807 - 1) ELSE frequency END "
        "AS frequency, station, time, language, target FROM eibi_rows");
    EXPECT_EQ(export_eibi_csv("e.csv"), "integer overflow");
    expect_untouched();
}

TEST_F(FailedExport, TargetIsAFolderOrInAMissingFolder) {
    fs::create_directory("folder");
    for (auto export_table : {export_settings_csv, export_memories_csv, export_eibi_csv}) {
        // Exporting onto a folder or into a missing folder fails with the system's text. The
        // folder must stay empty, and it is removed before expect_untouched, which accepts only
        // the three backups.
        EXPECT_EQ(export_table("folder"), "Is a directory");
        EXPECT_EQ(export_table("missing/backup.csv"), "No such file or directory");
    }
    EXPECT_TRUE(fs::is_empty("folder"));
    fs::remove("folder");
    expect_untouched();
}

} // namespace
} // namespace kestrane
