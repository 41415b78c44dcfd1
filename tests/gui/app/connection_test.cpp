/*
 * Tests the link setup around the app record: the commands sent on connection, the reads that
 * follow, how a failed open is reported, retrying after a lost link, and disconnecting while not
 * connected. distinct_state gives each setting a different value, so a swapped or missing command
 * shows up in the position-by-position comparison. Open failures are checked both for the plain
 * functions, which return the error, and for the button wrappers, which write it once to standard
 * error and to the status line.
 */
#include "gui/app/connection.h"
#include "helpers/distinct_state.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kestrane {
namespace {

using test_support::distinct_state;

TEST(ConnectionSequence, TwentyNineCommandsInOrderFromBothVfos) {
    // Both VFOs are loaded in turn (select, frequency, mode, data), the active one is selected
    // again, the levels and switches follow, and PTT comes last at index 28.
    const std::vector<RadioCommand> expected = {
        cmd::SelectVfo{0},
        cmd::SetFrequency{7100000},
        cmd::SetMode{0x00, 2},
        cmd::SetDataMode{false},
        cmd::SelectVfo{1},
        cmd::SetFrequency{21200000},
        cmd::SetMode{0x03, 3},
        cmd::SetDataMode{true},
        cmd::SelectVfo{1},
        cmd::SetSplit{true},
        cmd::SetAfGain{45},
        cmd::SetRfGain{200},
        cmd::SetSquelch{7},
        cmd::SetMicGain{99},
        cmd::SetRfPower{128},
        cmd::SetCompLevel{10},
        cmd::SetMonitorLevel{255},
        cmd::SetPreamp{2},
        cmd::SetAttenuator{true},
        cmd::SetAgc{3},
        cmd::SetTuner{true},
        cmd::SetNoiseBlanker{true},
        cmd::SetNoiseReduction{false},
        cmd::SetNbLevel{64},
        cmd::SetNrLevel{190},
        cmd::SetScope{true},
        cmd::SetUsbAfLevel{33},
        cmd::SetUsbModLevel{250},
        cmd::SetPtt{false},
    };
    const auto sequence = connection_sequence(distinct_state());
    // Asserting the size first keeps the indexed loop from reading past a shorter sequence.
    ASSERT_EQ(sequence.size(), 29u);
    for (std::size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(sequence[i], expected[i]) << "command " << i + 1;
}

TEST(ConnectionSequence, ActiveVfoAndTransmitStateFollowTheRecord) {
    AppState app = distinct_state();
    app.radio.active_vfo = 0;
    app.radio.transmitting = true;
    auto sequence = connection_sequence(app);
    // Index 8 is the SelectVfo that restores the active VFO after both were loaded; index 28 is
    // the PTT taken from transmitting.
    EXPECT_EQ(sequence[8], RadioCommand{cmd::SelectVfo{0}});
    EXPECT_EQ(sequence[28], RadioCommand{cmd::SetPtt{true}});

    app.radio.active_vfo = 7; // any non-zero value is VFO B
    sequence = connection_sequence(app);
    EXPECT_EQ(sequence[8], RadioCommand{cmd::SelectVfo{1}});
}

TEST(Connect, MissingPortFailsWithOneStderrLineAndChangesNothing) {
    // Each entry point must return the open-error prefix followed by the system's text, and leave
    // connected, the window flag and the port name as they were.
    for (auto operation : {&connect, &power_on}) {
        AppState app;
        app.link.port_name = "/dev/kestrane-no-such-port";
        app.show_comm_window = true;
        auto error = operation(app);
        ASSERT_TRUE(error.has_value());
        EXPECT_EQ(error->rfind("Erreur d'ouverture: ", 0), 0u) << *error;
        EXPECT_GT(error->size(), std::string("Erreur d'ouverture: ").size())
            << "the system's message is missing";
        EXPECT_FALSE(app.link.connected);
        EXPECT_TRUE(app.show_comm_window);
        EXPECT_EQ(app.link.port_name, "/dev/kestrane-no-such-port");
    }

    // The buttons' path: exactly one line on standard error, the same text in the
    // status line, the rest of the record untouched.
    for (auto button : {&connect_from_button, &power_on_from_button}) {
        AppState app;
        app.link.port_name = "/dev/kestrane-no-such-port";
        app.show_comm_window = true;
        ::testing::internal::CaptureStderr();
        button(app);
        const std::string written = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(written.rfind("Erreur d'ouverture: ", 0), 0u) << written;
        ASSERT_FALSE(written.empty());
        EXPECT_EQ(written.back(), '\n');
        EXPECT_EQ(written.find('\n'), written.size() - 1) << "more than one line: " << written;
        EXPECT_FALSE(app.link.connected);
        EXPECT_TRUE(app.show_comm_window);
        // The status line holds the same text without the final newline.
        EXPECT_EQ(app.status_line + "\n", written);
    }
}

TEST(ConnectionReads, ReadEverythingThenTheScopeAsStored) {
    for (const bool scope : {false, true}) {
        AppState app = distinct_state();
        app.scope.enabled = scope;
        // ReadState comes first, then SetScope with the stored flag, whether the stream is on or
        // off.
        const std::vector<RadioCommand> expected = {cmd::ReadState{}, cmd::SetScope{scope}};
        EXPECT_EQ(connection_reads(app), expected);
    }
}

// A port that cannot be opened during a loss: tried again a period later, the
// reason in the status line, and never before its time.
TEST(LinkLossRetry, AnUnopenablePortIsTriedEveryPeriod) {
    AppState app;
    app.link.port_name = "/dev/kestrane-no-such-port";
    // The reason's trailing newline becomes a space in the status line, giving "(Liaison CAT
    // perdue )".
    lose_link(app, "Liaison CAT perdue\n");
    ASSERT_TRUE(app.link_loss.has_value());
    EXPECT_EQ(app.status_line, std::string(kReconnectText) + " (Liaison CAT perdue )");
    const auto due = app.link_loss->next_attempt;
    // One millisecond early nothing is tried, and until_retry reports the 5 ms still to wait when
    // asked 5 ms early.
    EXPECT_FALSE(retry_link(app, due - std::chrono::milliseconds(1)));
    EXPECT_EQ(until_retry(app, due - std::chrono::milliseconds(5)), std::chrono::milliseconds(5));
    // At the due time the open is tried and fails again; the loss stays, the next attempt moves
    // one full period on from the scheduled time, and the status line now carries the open error.
    ASSERT_TRUE(retry_link(app, due));
    EXPECT_FALSE(app.link.connected);
    ASSERT_TRUE(app.link_loss.has_value());
    EXPECT_EQ(app.link_loss->next_attempt, due + kReconnectPeriod);
    EXPECT_TRUE(app.status_line.starts_with(std::string(kReconnectText) + " (Erreur d'ouverture: "))
        << app.status_line;
    // Half a period after the new schedule was set is still too early.
    EXPECT_FALSE(retry_link(app, due + kReconnectPeriod / 2));
}

TEST(Connect, ErrorTextIsKeptOnOneLine) {
    // Each LF and CR becomes a space instead of being removed, so "a\nb\r\n" ends with two spaces.
    EXPECT_EQ(one_line("Erreur d'ouverture: a\nb\r\n"), "Erreur d'ouverture: a b  ");
    EXPECT_EQ(one_line("sans retour"), "sans retour");
}

TEST(Disconnect, WhileDisconnectedIsHarmlessAndUnkeysTheRecord) {
    AppState app;
    app.radio.transmitting = true;
    app.tx_lock = true;
    app.ptt_held_by_space = true;
    // A pending link loss is set up as well, so disconnect must clear it along with the keyed
    // state.
    app.link_loss = LinkLoss{"Liaison CAT perdue", Clock::now()};
    disconnect(app);
    EXPECT_FALSE(app.link.connected);
    EXPECT_FALSE(app.radio.transmitting) << "a later connection sequence would key the transmitter again";
    EXPECT_FALSE(app.tx_lock);
    EXPECT_FALSE(app.ptt_held_by_space);
    EXPECT_FALSE(app.link_loss.has_value()) << "a lost link would still be tried again";
    EXPECT_FALSE(app.link.command_sender.has_value());
    EXPECT_FALSE(app.link.event_receiver.has_value());
    // The stop flag is set even though no worker was running.
    EXPECT_TRUE(app.link.stop_flag->load());

    power_off(app); // not connected: nothing to do
    EXPECT_FALSE(app.link.connected);
    // With no worker to wait for, disconnect_and_wait returns true within the 100 ms limit.
    EXPECT_TRUE(disconnect_and_wait(app, std::chrono::milliseconds(100)));
}

TEST(RefreshPorts, NeverChangesThePortName) {
    AppState app;
    app.link.port_name = "COM7";
    refresh_ports(app);
    // The kept name need not be in the list; refresh only fills available_ports, and each listed
    // name must be non-empty.
    EXPECT_EQ(app.link.port_name, "COM7");
    for (const auto& name : app.link.available_ports) EXPECT_FALSE(name.empty());
}

} // namespace
} // namespace kestrane
