#include "gui/app/tx_controls.h"
#include "helpers/panels_probe.h"

#include <gtest/gtest.h>

#include <vector>

namespace kestrane {
namespace {

TEST(TxControls, TransmitToggleKeysAndUnkeys) {
    AppState app = test_support::quiet_app();
    test_support::CommandProbe probe(app);
    toggle_transmit(app);
    EXPECT_TRUE(app.transmitting);
    EXPECT_TRUE(test_support::stamped(app));
    toggle_transmit(app);
    EXPECT_FALSE(app.transmitting);
    const std::vector<RadioCommand> expected = {cmd::SetPtt{true}, cmd::SetPtt{false}};
    EXPECT_EQ(probe.drain(), expected);
}

TEST(TxControls, LockTogglesAndSendsNothing) {
    AppState app = test_support::quiet_app();
    test_support::CommandProbe probe(app);
    toggle_tx_lock(app);
    EXPECT_TRUE(app.tx_lock);
    EXPECT_TRUE(test_support::stamped(app));
    toggle_tx_lock(app);
    EXPECT_FALSE(app.tx_lock);
    EXPECT_TRUE(probe.drain().empty());
}

} // namespace
} // namespace kestrane
