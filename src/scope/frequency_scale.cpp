/*
 * Picks the scale's tick spacing by trying each step of kScaleSteps from finest to coarsest,
 * labelling every multiple of it within the range, and keeping the first step whose labels all fit
 * their spacing.
 */
#include "frequency_scale.h"

#include <cmath>

namespace kestrane {

std::string khz_label(std::uint64_t hz) {
    std::string text = std::to_string(hz / 1000);
    if (std::uint64_t rest = hz % 1000; rest != 0) {
        // Adding 1000 and dropping the first digit keeps leading zeros: rest 50 gives "1050", then
        // "050", then "05" after the trailing zero goes, so 7074050 reads "7074.05".
        std::string fraction = std::to_string(rest + 1000).substr(1); // three digits
        while (fraction.back() == '0') fraction.pop_back();
        text += "." + fraction;
    }
    return text;
}

std::vector<ScaleTick> frequency_scale(const ScopeRange& range, float width, float gap,
                                       const TextWidth& text_width) {
    if (range.width_hz == 0 || !(width > 0.0f)) return {};
    // Clamped so that the first multiple, rounded up from low / step, is never negative when cast
    // to an unsigned count.
    const double low = std::max(range.low_hz(), 0.0);
    const double high = range.high_hz();
    const double points_per_hz = static_cast<double>(width) / static_cast<double>(range.width_hz);
    for (const std::uint64_t step : kScaleSteps) {
        const double spacing = static_cast<double>(step) * points_per_hz;
        std::vector<ScaleTick> ticks;
        bool fits = true;
        for (auto hz = static_cast<std::uint64_t>(std::ceil(low / static_cast<double>(step))) * step;
             static_cast<double>(hz) <= high; hz += step) {
            std::string label = khz_label(hz);
            // A single label too wide for its spacing rejects the whole step, and the next,
            // coarser step is tried from scratch.
            if (text_width(label) + 2.0f * gap > spacing) {
                fits = false;
                break;
            }
            ticks.push_back({static_cast<float>(range_fraction(range, static_cast<double>(hz))) * width,
                             std::move(label)});
        }
        if (fits) return ticks;
    }
    // Reached only when even the coarsest step leaves some label too wide.
    return {};
}

} // namespace kestrane
