// Tells whether the EiBi lists were re-queried: a station no query returns is put
// in the results first, and a refresh replaces it.
#pragma once

#include "gui/app/app_state.h"

namespace kestrane::test_support {

inline void mark_eibi_lists(AppState& app) {
    app.eibi_results = {EibiStation{"(marque)", "", "", "", 1}};
}

inline bool eibi_lists_refreshed(const AppState& app) {
    return app.eibi_results.empty() || app.eibi_results.front().station != "(marque)";
}

} // namespace kestrane::test_support
