// The seeded slice of the simulated radio's frame reader target (tests/sim/fuzz).
#include "helpers/fuzz_slice.h"

namespace kestrane::fuzz {
void sim_frame_reader(Input);
namespace {

TEST(SimFrameReaderFuzz, FramesDoNotDependOnTheReads) {
    auto seeds = seed_files(KESTRANE_TESTS_SOURCE "/sim/fuzz/seeds/sim_frame_reader");
    const auto capture = seed_files(KESTRANE_TEST_DATA "/ic7300-scope").back();
    for (std::size_t at : {0, 20000}) seeds.push_back('\x21' + capture.substr(at, 1500));
    run_slice(sim_frame_reader, seeds,
              {.dictionary = {"\xFE\xFE", "\xFD", "\xFE\xFE\x94\xE0", std::string(300, 'x')}});
}

} // namespace
} // namespace kestrane::fuzz
