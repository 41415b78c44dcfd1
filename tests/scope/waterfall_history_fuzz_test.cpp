// The seeded slice of the waterfall history file's fuzz target (tests/scope/fuzz),
// from hand-made seeds and a real scope capture taken as rows.
#include "helpers/fuzz_slice.h"
#include "helpers/temp_folder.h"

namespace kestrane::fuzz {
void waterfall_history(Input);
namespace {

class WaterfallHistoryFuzz : public test_support::InTempFolder {};

TEST_F(WaterfallHistoryFuzz, AtMostThePicturesRowsAndTheyRoundTrip) {
    auto seeds = seed_files(KESTRANE_TESTS_SOURCE "/scope/fuzz/seeds/waterfall_history");
    const auto capture = seed_files(KESTRANE_TEST_DATA "/ic7300-scope").back();
    seeds.push_back(std::string("\xDA\x01\x0A") + capture.substr(0, 475 * 12));
    run_slice(waterfall_history, seeds, {.inputs = slice_inputs(20'000), .max_len = 8192, .dictionary = {}});
}

} // namespace
} // namespace kestrane::fuzz
