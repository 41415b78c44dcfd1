#include "memory_recall.h"

#include "actions.h"

namespace kestrane {

void recall_memory(AppState& app, std::uint64_t frequency, Mode mode, bool is_data, std::uint8_t filter,
                   std::uint8_t preamp) {
    app.radio.active() = {frequency, mode, filter, is_data};
    app.radio.preamp = preamp;
    mark_user_action(app);
    send_if_connected(app, cmd::SetFrequency{frequency});
    send_if_connected(app, cmd::SetMode{static_cast<std::uint8_t>(mode), filter});
    send_if_connected(app, cmd::SetDataMode{is_data});
    send_if_connected(app, cmd::SetPreamp{preamp});
    refresh_eibi_lists(app);
}

} // namespace kestrane
