/*
 * Tests the band table and band buttons: which bands light for a frequency, the star on the tab
 * label, and what a press tunes and sends. selected_bands collects every matching label in table
 * order, so overlapping ranges show up as several entries.
 */
#include "gui/app/bands.h"
#include "helpers/panels_probe.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace kestrane {
namespace {

using test_support::CommandProbe;

// Labels come out in kBands order, which the expected vectors follow, e.g. 80m before 88m at 3 500
// 000 Hz.
std::vector<std::string> selected_bands(std::uint64_t hz) {
    std::vector<std::string> labels;
    for (const Band& band : kBands)
        if (band_selected(band, hz)) labels.emplace_back(band.label);
    return labels;
}

TEST(Bands, EveryBandWhoseRangeHoldsTheFrequencyIsSelected) {
    struct Case {
        std::uint64_t hz;
        std::vector<std::string> selected;
    };
    // Both 160m edges are inclusive (1 800 000 and 2 000 000 light, one hertz outside lights
    // nothing), and 5 000 000 falls in a gap.
    const Case cases[] = {
        {3500000, {"80m", "88m"}}, // shared edge
        // The DX window lies above the CB channels (which end at 27 410 000): only it lights.
        {27555000, {"11m DX"}},
        {27185000, {"CB C19"}},
        {27410000, {"CB C19"}},
        {5000000, {}},
        {1800000, {"160m"}},
        {2000000, {"160m"}},
        {1799999, {}},
        {2000001, {}},
        {52000000, {"6m"}},
        {27553000, {"11m DX"}},
        {27557001, {}},
        {27700000, {"SSTV"}},
    };
    for (const Case& c : cases) EXPECT_EQ(selected_bands(c.hz), c.selected) << c.hz;
}

TEST(Bands, TabLabelCarriesTheStarOnlyInsideABand) {
    // Outside every band the label keeps its trailing space without the star; 74 800 000 Hz, the
    // top tuning limit, matches no band.
    EXPECT_EQ(band_tab_label(5000000), "BANDES ");
    EXPECT_EQ(band_tab_label(3500000), "BANDES ★");
    EXPECT_EQ(band_tab_label(27555000), "BANDES ★");
    EXPECT_EQ(band_tab_label(74800000), "BANDES ");
}

TEST(Bands, EveryButtonTunesInsideItsOwnRange) {
    // Checks the table itself: each button's tuning frequency must lie inside its own range, or a
    // press would leave its band unlit.
    for (const Band& band : kBands) EXPECT_TRUE(band_selected(band, band.frequency)) << band.label;
}

TEST(Bands, ThirtyMetresFromUsbDataOnKeepsFilterAndDataAndSendsInOrder) {
    AppState app = test_support::quiet_app();
    app.radio.active().mode = app.radio.vfo[0].mode = Mode::Usb;
    app.radio.active().filter = app.radio.vfo[0].filter = 2;
    app.radio.active().data = app.radio.vfo[0].data = true;
    CommandProbe probe(app);

    const Band& thirty = *std::find_if(kBands.begin(), kBands.end(),
                                       [](const Band& b) { return std::string(b.label) == "30m"; });
    press_band(app, thirty);

    EXPECT_EQ(app.radio.active().hz, 10100000u);
    EXPECT_EQ(app.radio.vfo[0].hz, 10100000u);
    // The press switches USB to CW for this band while carrying over filter 2 and data on.
    EXPECT_EQ(app.radio.active().mode, Mode::Cw);
    EXPECT_EQ(app.radio.vfo[0].mode, Mode::Cw);
    EXPECT_EQ(app.radio.active().filter, 2);
    EXPECT_TRUE(app.radio.active().data);
    EXPECT_TRUE(test_support::stamped(app));
    // Sent in the order frequency, mode (CW as code 3 with the kept filter 2), data flag.
    const std::vector<RadioCommand> expected = {cmd::SetFrequency{10100000}, cmd::SetMode{3, 2},
                                                cmd::SetDataMode{true}};
    EXPECT_EQ(probe.drain(), expected);
}

} // namespace
} // namespace kestrane
