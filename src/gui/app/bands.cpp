/*
 * Builds the BANDES tab label and turns a band button into a go_to with the band's frequency and
 * mode.
 */
#include "bands.h"

#include "actions.h"

namespace kestrane {

std::string band_tab_label(std::uint64_t hz) {
    std::string label = "BANDES ";
    if (in_any_band(hz)) label += "★";
    return label;
}

void press_band(AppState& app, const Band& band) {
    mark_user_action(app);
    go_to(app, band.frequency, band.mode);
}

} // namespace kestrane
