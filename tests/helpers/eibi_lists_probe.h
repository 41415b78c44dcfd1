// Shows whether the EiBi lists were re-queried, and for which frequency: a fresh
// folder whose memories.db holds one station at each of a few frequencies, and a
// marker row put in both lists before the action under test.
#pragma once

#include "database/database.h"
#include "database/eibi.h"
#include "gui/app/app_state.h"
#include "helpers/temp_folder.h"

#include <cstdint>
#include <string>
#include <vector>

namespace kestrane::test_support {

class EibiListsProbe {
  public:
    explicit EibiListsProbe(std::vector<std::uint64_t> stations = {30000, 3650000, 7074000, 7100000, 7100500,
                                                                   14074000, 21200000, 74800000}) {
        init_and_load_memories();
        std::string text;
        for (const std::uint64_t hz : stations) {
            const std::string fraction = std::to_string(1000 + hz % 1000).substr(1);
            text += std::to_string(hz / 1000) + "." + fraction + ";0000-2400;;X;S" + std::to_string(hz) +
                    ";E;Eu\n";
        }
        import_eibi(text);
    }

    static void mark(AppState& app) { app.eibi_near = app.eibi_results = {marker()}; }

    // Both lists as refresh_eibi_lists leaves them for `frequency`, a station there among them.
    static bool refreshed_for(const AppState& app, std::uint64_t frequency) {
        return !app.eibi_near.empty() && app.eibi_near == stations_near(frequency) &&
               app.eibi_results == search_eibi(app.eibi_search, frequency);
    }
    static bool untouched(const AppState& app) {
        return app.eibi_near == std::vector{marker()} && app.eibi_results == std::vector{marker()};
    }

  private:
    static EibiStation marker() { return {"marqueur", "0000-2400", "", "", 1}; }
    TempFolder folder_;
};

} // namespace kestrane::test_support
