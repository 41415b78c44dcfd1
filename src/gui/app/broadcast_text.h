// How a row of the EiBi lists tells one broadcast of a station from another.
#pragma once

#include "database/eibi_station.h"

#include <string>

namespace kestrane {

// "0600-0700 · J · Eu": the UTC window, the language code and the target area,
// each part left out when the schedule gives none.
std::string broadcast_text(const EibiStation& station);

} // namespace kestrane
