// The range the scope shows: the radio's header when it sent one, else the
// operator's span around the frequency.
#include "scope/scope_range.h"

#include <gtest/gtest.h>

namespace kestrane {
namespace {

TEST(ScopeRange, FromTheHeaderOrTheSpanAroundTheFrequency) {
    struct Case {
        const char* name;
        std::optional<ScopeAxis> axis;
        double low, high;
        std::uint64_t centre;
    };
    const Case cases[] = {
        {"no header: the span around the frequency", std::nullopt, 14049000, 14099000, 14074000},
        {"the real radio's fixed range", ScopeAxis{ScopeMode::Fixed, 1800000, 2000000, false}, 1800000,
         2000000, 1900000},
        {"centre mode: the radio's centre and span, not the frequency or the setting",
         ScopeAxis{ScopeMode::Centre, 7100000, 5000, false}, 7095000, 7105000, 7100000},
        {"out of range changes nothing of the axis", ScopeAxis{ScopeMode::Fixed, 7000000, 7300000, true},
         7000000, 7300000, 7150000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ScopeRange range = visible_range(c.axis, 14074000, 50000);
        EXPECT_EQ(range.low_hz(), c.low);
        EXPECT_EQ(range.high_hz(), c.high);
        EXPECT_EQ(range.centre_hz, c.centre);
        EXPECT_DOUBLE_EQ(range_fraction(range, c.low), 0.0);
        EXPECT_DOUBLE_EQ(range_fraction(range, c.high), 1.0);
    }
    const ScopeRange fixed =
        visible_range(ScopeAxis{ScopeMode::Fixed, 1800000, 2000000, false}, 1850000, 50000);
    EXPECT_DOUBLE_EQ(range_fraction(fixed, 1850000), 0.25); // the frequency is off the middle
    EXPECT_DOUBLE_EQ(range_fraction(fixed, 2100000), 1.5);
    EXPECT_DOUBLE_EQ(range_fraction(ScopeRange{1000, 0}, 1000), 0.5); // no width: nothing to place
}

} // namespace
} // namespace kestrane
