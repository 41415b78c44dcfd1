// The seeded slice of the help text reader's fuzz target (tests/gui/app/fuzz).
#include "helpers/fuzz_slice.h"
#include "helpers/temp_folder.h"

namespace kestrane::fuzz {
void help_text(Input);
namespace {

class HelpTextFuzz : public test_support::InTempFolder {};

// A missing file is written through a sync to disk: fewer inputs than the pure parsers.
TEST_F(HelpTextFuzz, TheHelpShownIsUtf8AndTheFileUntouched) {
    run_slice(help_text, seed_files(KESTRANE_TESTS_SOURCE "/gui/app/fuzz/seeds/help_text"),
              {.inputs = slice_inputs(5'000), .dictionary = {"\xEF\xBB\xBF", "\xC3", "\xA9", "\n"}});
}

} // namespace
} // namespace kestrane::fuzz
