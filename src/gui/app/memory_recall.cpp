/*
 * Puts a stored memory on the active VFO after two checks. While connected, it then queues the
 * frequency, the mode with filter, the data flag and the preamp, in that order.
 */
#include "memory_recall.h"

#include "actions.h"
#include "database/memory_rules.h"

namespace kestrane {

bool recall_memory(AppState& app, std::uint64_t frequency, Mode mode, bool is_data, std::uint8_t filter,
                   std::uint8_t preamp) {
    // This test comes first, so a recall during transmit returns false without setting
    // kRecallRefused.
    if (refuse_while_transmitting(app)) return false;
    if (!fits_the_radio(frequency, filter, preamp)) {
        app.status_line = kRecallRefused;
        return false;
    }
    // The state is written before the sends, so nothing is half applied when a check fails.
    app.radio.active() = {frequency, mode, filter, is_data};
    app.radio.preamp = preamp;
    mark_user_action(app);
    send_if_connected(app, cmd::SetFrequency{frequency});
    send_if_connected(app, cmd::SetMode{static_cast<std::uint8_t>(mode), filter});
    send_if_connected(app, cmd::SetDataMode{is_data});
    send_if_connected(app, cmd::SetPreamp{preamp});
    refresh_eibi_lists(app);
    return true;
}

} // namespace kestrane
