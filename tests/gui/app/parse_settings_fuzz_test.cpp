// The seeded slice of the stored settings' fuzz target (tests/gui/app/fuzz).
#include "helpers/fuzz_slice.h"

namespace kestrane::fuzz {
void parse_settings(Input);
namespace {

TEST(ParseSettingsFuzz, ValuesThatDoNotReadTakeTheirDefault) {
    run_slice(parse_settings, seed_files(KESTRANE_TESTS_SOURCE "/gui/app/fuzz/seeds/parse_settings"),
              {.inputs = slice_inputs(20'000),
               .dictionary = {"=", "\n", "1", "0", "+", "-", "1e3", "inf", "nan", "USB", "LSB",
                              "18446744073709551616", "4294967296", "65536", "256"}});
}

} // namespace
} // namespace kestrane::fuzz
