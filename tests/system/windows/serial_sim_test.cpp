// The Windows serial layer and the real link worker against the simulated IC-7300
// (a Linux program) through a COM port Wine maps to its pseudo-terminal. The run
// script starts the radio, registers the port and names it here:
//   KESTRANE_SIM_COM      the COM port ("COM5")
//   KESTRANE_SIM_LOG      the radio's frame log (a Unix path, which Wine opens)
//   KESTRANE_SIM_CONTROL  a FIFO into the radio's standard input
// The tests run in this order: the last one has the radio close its end.
#include "comm/link.h"
#include "system/serial_port.h"
#include "system/serial_port_list.h"
#include "helpers/counting_redraw.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <thread>

namespace kestrane {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

std::string env(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

std::string sim_log() {
    std::ifstream in(env("KESTRANE_SIM_LOG"), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Waits until the radio's log holds `frame` (upper-case hex bytes) after `from` characters.
bool wait_for_frame(const std::string& frame, std::size_t from = 0, Clock::duration limit = 10s) {
    const auto end = Clock::now() + limit;
    while (Clock::now() < end) {
        const std::string log = sim_log();
        if (log.size() > from && log.find(frame, from) != std::string::npos) return true;
        std::this_thread::sleep_for(20ms);
    }
    return false;
}

class SimOverCom : public ::testing::Test {
  protected:
    void SetUp() override {
        port_ = env("KESTRANE_SIM_COM");
        if (port_.empty()) GTEST_SKIP() << "no simulated radio on a COM port (scripts/windows --test starts one)";
    }
    void TearDown() override {
        if (link.connected) link_disconnect(link);
        std::this_thread::sleep_for(100ms);
    }
    void connect(const std::vector<RadioCommand>& initial = {}) {
        link.port_name = port_;
        link.baud_rate = 115200;
        const auto error = link_connect(link, initial, redraw);
        ASSERT_FALSE(error) << *error;
    }
    template <class Event> std::optional<Event> wait_event(Clock::duration limit) {
        const auto end = Clock::now() + limit;
        while (Clock::now() < end && link.event_receiver) {
            auto got = link.event_receiver->try_recv();
            if (got.status == RecvStatus::Value) {
                if (auto* event = std::get_if<Event>(&*got.value)) return *event;
            } else if (got.status == RecvStatus::Closed) {
                break;
            } else {
                std::this_thread::sleep_for(5ms);
            }
        }
        return std::nullopt;
    }

    std::string port_;
    Link link;
    std::shared_ptr<test_support::CountingRedraw> redraw = std::make_shared<test_support::CountingRedraw>();
};

TEST_F(SimOverCom, PortListingFindsTheRegisteredPort) {
    const auto ports = list_serial_ports();
    ASSERT_TRUE(ports);
    EXPECT_NE(std::find(ports->begin(), ports->end(), port_), ports->end());
}

TEST_F(SimOverCom, StartUpPollingTuningAndPttReachTheRadio) {
    const std::size_t from = sim_log().size();
    connect({cmd::SelectVfo{0}, cmd::SetFrequency{7100000}, cmd::SetPtt{false}});
    // The start-up commands in order, byte for byte.
    EXPECT_TRUE(wait_for_frame("FE FE 94 E0 07 00 FD", from));
    EXPECT_TRUE(wait_for_frame("FE FE 94 E0 05 00 00 10 07 00 FD", from));
    // Polling answers come back through the worker.
    const auto frequency = wait_event<ev::Frequency>(5s);
    ASSERT_TRUE(frequency);
    EXPECT_EQ(frequency->hz, 7100000u);
    EXPECT_TRUE(wait_event<ev::Meter>(5s));

    link_send(link, cmd::SetFrequency{14074000});
    EXPECT_TRUE(wait_for_frame("FE FE 94 E0 05 00 40 07 14 00 FD", from));
    link_send(link, cmd::SetPtt{true});
    EXPECT_TRUE(wait_for_frame("FE FE 94 E0 1C 00 01 FD", from));
    // Leaving while keyed unkeys first.
    link_disconnect(link);
    EXPECT_TRUE(wait_for_frame("FE FE 94 E0 1C 00 00 FD", from));
}

TEST_F(SimOverCom, RadioClosingItsEndIsALostLink) {
    connect();
    ASSERT_TRUE(wait_event<ev::Frequency>(5s));
    {
        std::ofstream control(env("KESTRANE_SIM_CONTROL"));
        control << "close\n";
    }
    const auto lost = wait_event<ev::LinkLost>(10s);
    ASSERT_TRUE(lost) << "the link was not lost";
    EXPECT_FALSE(lost->text.empty());
}

} // namespace
} // namespace kestrane
