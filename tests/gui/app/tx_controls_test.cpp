#include "gui/app/tx_controls.h"
#include "helpers/panels_probe.h"

#include <gtest/gtest.h>

#include <vector>

namespace kestrane {
namespace {

// Each toggle flips its field and stamps the operator's action; only the
// transmitter's goes to the radio (the lock is the panel's own).
TEST(TxControls, TogglesFlipTheirFieldAndSendWhatTheyCarry) {
    struct Case {
        const char* name;
        void (*toggle)(AppState&);
        bool& (*field)(AppState&);
        std::vector<RadioCommand> sent;
    };
    const Case cases[] = {
        {"transmit",
         toggle_transmit,
         [](AppState& app) -> bool& { return app.radio.transmitting; },
         {cmd::SetPtt{true}, cmd::SetPtt{false}}},
        {"lock", toggle_tx_lock, [](AppState& app) -> bool& { return app.tx_lock; }, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AppState app = test_support::quiet_app();
        test_support::CommandProbe probe(app);
        c.toggle(app);
        EXPECT_TRUE(c.field(app));
        EXPECT_TRUE(test_support::stamped(app));
        c.toggle(app);
        EXPECT_FALSE(c.field(app));
        EXPECT_EQ(probe.drain(), c.sent);
    }
}

} // namespace
} // namespace kestrane
