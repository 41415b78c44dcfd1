/*
 * Joins time, language and target with " · ", skipping empty parts so no separator leads or
 * repeats.
 */
#include "broadcast_text.h"

#include <string_view>

namespace kestrane {

std::string broadcast_text(const EibiStation& station) {
    std::string text;
    for (const std::string_view part : {station.time, station.language, station.target}) {
        if (part.empty()) continue;
        if (!text.empty()) text += " · ";
        text += part;
    }
    return text;
}

} // namespace kestrane
