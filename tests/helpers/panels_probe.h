// Catches what the controls queue for the radio: a connected link whose
// command channel the test drains.
#pragma once

#include "gui/app/app_state.h"

#include <utility>
#include <vector>

namespace kestrane::test_support {

struct CommandProbe {
    Receiver<RadioCommand> receiver;

    explicit CommandProbe(AppState& app) : receiver(open(app)) {}

    std::vector<RadioCommand> drain() {
        std::vector<RadioCommand> commands;
        for (auto got = receiver.try_recv(); got.status == RecvStatus::Value; got = receiver.try_recv())
            commands.push_back(std::move(*got.value));
        return commands;
    }

  private:
    static Receiver<RadioCommand> open(AppState& app) {
        auto [sender, receiver] = make_channel<RadioCommand>();
        app.link.connected = true;
        app.link.command_sender = std::move(sender);
        return std::move(receiver);
    }
};

// An AppState whose last user action lies well in the past, so a new stamp shows.
inline AppState quiet_app() {
    AppState app;
    app.last_user_action = Clock::now() - std::chrono::hours(1);
    return app;
}

inline bool stamped(const AppState& app) {
    return Clock::now() - app.last_user_action < std::chrono::minutes(1);
}

} // namespace kestrane::test_support
