// The seeded slice of the frame extractor's fuzz target (tests/comm/fuzz), from
// hand-made seeds and pieces of a real scope capture.
#include "helpers/fuzz_slice.h"

namespace kestrane::fuzz {
void frame_extractor(Input);
namespace {

TEST(FrameExtractorFuzz, FramesAreWholeInOrderAndNoneLost) {
    auto seeds = seed_files(KESTRANE_TESTS_SOURCE "/comm/fuzz/seeds/frame_extractor");
    const auto capture = seed_files(KESTRANE_TEST_DATA "/ic7300-scope").back();
    for (std::size_t at : {0, 9000, 30000}) seeds.push_back('\x10' + capture.substr(at, 1500));
    run_slice(frame_extractor, seeds,
              {.dictionary = {"\xFE\xFE", "\xFD", "\xFE\xFE\xE0\x94", std::string(150, '\xFE')}});
}

} // namespace
} // namespace kestrane::fuzz
