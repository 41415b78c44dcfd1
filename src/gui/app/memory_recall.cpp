#include "memory_recall.h"

#include "actions.h"
#include "database/memory_rules.h"

namespace kestrane {

bool recall_memory(AppState& app, std::uint64_t frequency, Mode mode, bool is_data, std::uint8_t filter,
                   std::uint8_t preamp) {
    if (refuse_while_transmitting(app)) return false;
    if (!fits_the_radio(frequency, filter, preamp)) {
        app.eibi_status = kRecallRefused;
        return false;
    }
    app.frequency = frequency;
    const bool a = app.active_vfo == 0;
    (a ? app.frequency_a : app.frequency_b) = frequency;
    (a ? app.mode_a : app.mode_b) = mode;
    (a ? app.filter_a : app.filter_b) = filter;
    (a ? app.is_data_mode_a : app.is_data_mode_b) = is_data;
    app.mode = mode;
    app.is_data_mode = is_data;
    app.filter = filter;
    app.preamp = preamp;
    mark_user_action(app);
    send_if_connected(app, cmd::SetFrequency{frequency});
    send_if_connected(app, cmd::SetMode{static_cast<std::uint8_t>(mode), filter});
    send_if_connected(app, cmd::SetDataMode{is_data});
    send_if_connected(app, cmd::SetPreamp{preamp});
    refresh_eibi_lists(app);
    return true;
}

} // namespace kestrane
