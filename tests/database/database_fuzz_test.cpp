// The seeded slices of the database layer's fuzz targets (tests/database/fuzz):
// the same checks libFuzzer runs, on inputs mutated from the hand-made seeds and
// pieces of the real schedule.
#include "helpers/fuzz_slice.h"
#include "helpers/temp_folder.h"

namespace kestrane::fuzz {
void csv_record(Input);
void memories_import(Input);
void settings_import(Input);
void eibi_csv_import(Input);
void eibi_line(Input);
void eibi_body_import(Input);
namespace {

const std::filesystem::path kSeeds = KESTRANE_TESTS_SOURCE "/database/fuzz/seeds";
const std::filesystem::path kSchedule = KESTRANE_TEST_DATA "/eibi/sked-a25.csv";

// The hand-made seeds, and with `schedule` some runs of lines of the real file.
std::vector<std::string> seeds(const char* target, bool schedule = false) {
    auto all = seed_files(kSeeds / target);
    if (schedule)
        for (std::size_t first : {0, 1200, 4321, 9700}) all.push_back(file_lines(kSchedule, first, 40));
    return all;
}

const std::vector<std::string> kCsvWords = {";",    "\"",   "\"\"",        "\r\n",    "\n",
                                            "\x1F", "\x1E", "key;value\n", "\xC3\xA9"};
const std::vector<std::string> kScheduleWords = {";",     "\r\n", "kHz",      "0000-2400",    "2330-0450",
                                                 "1e309", "\xA0", "\xC2\xA0", "\xE3\x80\x80", ".5",
                                                 "-",     "nan"};

class DatabaseFuzz : public test_support::InTempFolder {};

TEST_F(DatabaseFuzz, CsvRecordsReadBackAsWritten) {
    run_slice(csv_record, seeds("csv_record"), {.dictionary = kCsvWords});
}

// Each of these commits to a real file (a sync to disk each time): a few hundred
// inputs keep the suite's time in reason; scripts/fuzz runs them long.
TEST_F(DatabaseFuzz, MemoriesImportIsAllOrNothingAndRoundTrips) {
    run_slice(memories_import, seeds("memories_import"),
              {.inputs = slice_inputs(400), .dictionary = kCsvWords});
}

TEST_F(DatabaseFuzz, SettingsImportKeepsTheLastValueOfEachKey) {
    run_slice(settings_import, seeds("settings_import"),
              {.inputs = slice_inputs(400), .dictionary = kCsvWords});
}

TEST_F(DatabaseFuzz, ScheduleBackupImportStoresOneRowPerLine) {
    run_slice(eibi_csv_import, seeds("eibi_csv_import", true),
              {.inputs = slice_inputs(400), .dictionary = kCsvWords});
}

TEST_F(DatabaseFuzz, ScheduleLinesGiveTrimmedFieldsAndTheirFrequency) {
    run_slice(eibi_line, seeds("eibi_line", true),
              {.inputs = slice_inputs(30'000), .dictionary = kScheduleWords});
}

TEST_F(DatabaseFuzz, ScheduleImportStoresExactlyTheBodysRows) {
    run_slice(eibi_body_import, seeds("eibi_body_import", true),
              {.inputs = slice_inputs(400), .dictionary = kScheduleWords});
}

} // namespace
} // namespace kestrane::fuzz
