// The simulated IC-7300 as a controller meets it: the built kestrane-sim on
// its pseudo-terminal, opened here with plain termios.
#include "comm/civ_codec.h"
#include "comm/sweep_header.h"
#include "helpers/sim_radio.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <random>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace kestrane {
namespace {

using civ::Bytes;
using test_support::hex;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Upper bound on each wait for a reply or a broadcast.
constexpr auto kReplyTimeout = 3s;

// Builds a request from the controller: FE FE, then 94 and E0, then the body, then FD. For example
// frame({0x03}) is FE FE 94 E0 03 FD, six bytes in total.
Bytes frame(std::initializer_list<std::uint8_t> body) {
    Bytes f(body.size() + 5, 0xFE);
    f[2] = 0x94;
    f[3] = 0xE0;
    std::copy(body.begin(), body.end(), f.begin() + 4);
    f.back() = 0xFD;
    return f;
}

// The simulator with exactly the options each test gives: its own log options are under test.
class SimProcess : public test_support::SimRadio {
  public:
    // FrameLog::None leaves the simulator's log options entirely to the options each test passes.
    explicit SimProcess(std::vector<std::string> options = {})
        : SimRadio(std::move(options), test_support::FrameLog::None) {}

    // Fails the test at once if the helper reports the line was not sent.
    void command(const std::string& line) { ASSERT_TRUE(SimRadio::command(line)) << line; }
};

// The controller's side of the pseudo-terminal, set up as a serial port in raw mode.
class Port {
  public:
    explicit Port(const std::string& device) {
        // O_NOCTTY keeps the pseudo-terminal from becoming the test's controlling terminal. A
        // failed open leaves fd_ at -1 and is_open() false.
        fd_ = open(device.c_str(), O_RDWR | O_NOCTTY);
        if (fd_ < 0) return;
        termios t{};
        tcgetattr(fd_, &t);
        // Raw mode turns off echo, line buffering and byte translation, so FE, FD and every other
        // byte pass through unchanged.
        cfmakeraw(&t);
        cfsetispeed(&t, B115200);
        cfsetospeed(&t, B115200);
        // 8 data bits, no parity, one stop bit and no hardware flow control; CLOCAL ignores the
        // modem control lines.
        t.c_cflag &= ~static_cast<tcflag_t>(PARENB | CSTOPB | CRTSCTS);
        t.c_cflag |= CS8 | CLOCAL | CREAD;
        // Without this, XON and XOFF bytes inside frames would be taken as flow control and
        // removed.
        t.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF);
        // Reads return at once with whatever is there; frames_for waits with poll instead.
        t.c_cc[VMIN] = 0;
        t.c_cc[VTIME] = 0;
        tcsetattr(fd_, TCSANOW, &t);
    }
    ~Port() {
        if (fd_ >= 0) close(fd_);
    }
    Port(const Port&) = delete;
    Port& operator=(const Port&) = delete;

    bool is_open() const { return fd_ >= 0; }
    int fd() const { return fd_; }

    // The whole frame must go out in one write.
    void send(const Bytes& bytes) {
        ASSERT_EQ(write(fd_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    }

    // Frames received (first FE of a run to FD) until `done` holds or the time is up.
    std::vector<Bytes> frames_for(Clock::duration duration,
                                  const std::function<bool(const std::vector<Bytes>&)>& done = nullptr) {
        // pending_ persists between calls, so a frame split across reads is completed by the next
        // call. Bytes before a frame's first FE are discarded when it is taken out; for example 01
        // 02 FE FE 94 E0 14 01 FD yields FE FE 94 E0 14 01 FD.
        std::vector<Bytes> frames;
        const auto end = Clock::now() + duration;
        // done is checked before each read, so a condition already met returns without waiting.
        while (Clock::now() < end && !(done && done(frames))) {
            pollfd p{fd_, POLLIN, 0};
            if (poll(&p, 1, 10) <= 0) continue;
            std::uint8_t b[4096];
            const ssize_t n = read(fd_, b, sizeof b);
            // A hangup or read error ends the wait early.
            if (n <= 0) break;
            pending_.insert(pending_.end(), b, b + n);
            for (;;) {
                auto start = std::find(pending_.begin(), pending_.end(), 0xFE);
                auto fd = std::find(start, pending_.end(), 0xFD);
                if (start == pending_.end() || fd == pending_.end()) break;
                frames.emplace_back(start, fd + 1);
                pending_.erase(pending_.begin(), fd + 1);
            }
        }
        return frames;
    }

    // The radio's answer to `query`: the first frame it addresses to the
    // controller, echoes, broadcasts and scope waveform frames skipped.
    std::optional<Bytes> reply_to(const Bytes& query) {
        // Other frames read during the same wait, echoes and scope data among them, are dropped
        // with the returned vector.
        send(query);
        const auto frames = frames_for(
            kReplyTimeout, [](const auto& f) { return std::any_of(f.begin(), f.end(), is_reply); });
        const auto it = std::find_if(frames.begin(), frames.end(), is_reply);
        if (it == frames.end()) return std::nullopt;
        return *it;
    }

    // Always waits the full duration and counts every well-formed frame, whoever it is addressed
    // to.
    std::size_t accepted_within(Clock::duration duration) {
        const auto frames = frames_for(duration);
        return static_cast<std::size_t>(std::count_if(frames.begin(), frames.end(), civ::is_accepted));
    }

  private:
    static bool is_reply(const Bytes& f) {
        // Only frames to the controller (E0) qualify, which excludes echoes to 94 and broadcasts
        // to 00. 27 00 scope data is also excluded; the size check comes before f[5] is read.
        return civ::is_accepted(f) && f[2] == 0xE0 && !(f[4] == 0x27 && f.size() > 6 && f[5] == 0x00);
    }
    int fd_ = -1;
    Bytes pending_;
};

// The radio's acknowledgement to the controller.
const Bytes kOk{0xFE, 0xFE, 0xE0, 0x94, 0xFB, 0xFD};
// The radio's refusal to the controller.
const Bytes kNg{0xFE, 0xFE, 0xE0, 0x94, 0xFA, 0xFD};

// Gives nullopt for no reply, and also for a frame that decodes to something other than a
// RadioEvent, such as FB.
std::optional<RadioEvent> event_of(const std::optional<Bytes>& reply) {
    if (!reply) return std::nullopt;
    civ::Decoded d = civ::decode_frame(*reply, false);
    if (auto* e = std::get_if<RadioEvent>(&d)) return *e;
    return std::nullopt;
}

struct SimRadio : ::testing::Test {
    // Declared before port, so the simulator exists and has a device path when port is initialised
    // with it.
    SimProcess sim;
    Port port{sim.device()};
    void SetUp() override {
        ASSERT_FALSE(sim.device().empty()) << "no device path on the first line";
        ASSERT_TRUE(port.is_open()) << sim.device();
    }
};

// Every query of the polling table gets the radio's reply, decoded to the event it
// polls for. A bare 07 is no read on the radio but "VFO mode": OK, and memory mode left.
TEST_F(SimRadio, AnswersEveryPollingQueryWithItsEvent) {
    // The expectations are built from the simulator's own starting state rather than fixed
    // numbers; state.at throws if a key is missing.
    const auto state = sim.state();
    const auto num = [&](const char* key) { return static_cast<std::uint64_t>(std::stoull(state.at(key))); };
    struct Row {
        Bytes query;
        std::optional<RadioEvent> expected; // nullopt: a meter, checked by id
        std::uint8_t meter_id = 0;
    };
    const auto b = [](std::uint64_t v) { return v != 0; };
    const auto u8 = [](std::uint64_t v) { return static_cast<std::uint8_t>(v); };
    const Row rows[] = {
        {frame({0x15, 0x02}), std::nullopt, 0x02},
        {frame({0x1C, 0x00}), ev::Transmitting{b(num("ptt"))}},
        {frame({0x03}), ev::Frequency{num("freq_a")}},
        {frame({0x04}), ev::ModeInfo{0x01, u8(num("filter_a")), b(num("data_a"))}},
        {frame({0x0F}), ev::Split{b(num("split"))}},
        {frame({0x14, 0x01}), ev::AfGain{u8(num("af"))}},
        {frame({0x14, 0x02}), ev::RfGain{u8(num("rf"))}},
        {frame({0x14, 0x03}), ev::Squelch{u8(num("sql"))}},
        {frame({0x14, 0x0A}), ev::RfPower{u8(num("rf_power"))}},
        {frame({0x14, 0x0B}), ev::MicGain{u8(num("mic"))}},
        {frame({0x14, 0x0E}), ev::CompLevel{u8(num("comp"))}},
        {frame({0x14, 0x15}), ev::MonitorLevel{u8(num("monitor"))}},
        {frame({0x16, 0x02}), ev::Preamp{u8(num("preamp"))}},
        {frame({0x11}), ev::Attenuator{b(num("att"))}},
        {frame({0x16, 0x12}), ev::Agc{u8(num("agc"))}},
        {frame({0x1C, 0x01}), ev::Tuner{b(num("tuner"))}},
        {frame({0x1A, 0x05, 0x00, 0x60}), ev::UsbAfLevel{u8(num("usb_af"))}},
        {frame({0x1A, 0x05, 0x00, 0x65}), ev::UsbModLevel{u8(num("usb_mod"))}},
        {frame({0x16, 0x22}), ev::NoiseBlanker{b(num("nb"))}},
        {frame({0x16, 0x40}), ev::NoiseReduction{b(num("nr"))}},
        {frame({0x14, 0x12}), ev::NbLevel{u8(num("nb_level"))}},
        {frame({0x14, 0x06}), ev::NrLevel{u8(num("nr_level"))}},
        {frame({0x15, 0x11}), std::nullopt, 0x11},
        {frame({0x15, 0x12}), std::nullopt, 0x12},
        {frame({0x15, 0x13}), std::nullopt, 0x13},
        {frame({0x15, 0x14}), std::nullopt, 0x14},
    };
    // The ModeInfo row expects mode 0x01, which holds only if the radio starts in USB.
    ASSERT_EQ(state.at("mode_a"), "USB");
    for (const Row& row : rows) {
        SCOPED_TRACE(hex(row.query));
        const auto reply = port.reply_to(row.query);
        ASSERT_TRUE(reply) << "no reply";
        // Same command (and subcommand) as asked, from the radio to the controller.
        ASSERT_GE(reply->size(), row.query.size());
        EXPECT_EQ((*reply)[2], 0xE0);
        EXPECT_EQ((*reply)[3], 0x94);
        // The command and subcommand bytes between the addresses and FD must come back unchanged
        // in the reply.
        EXPECT_TRUE(std::equal(row.query.begin() + 4, row.query.end() - 1, reply->begin() + 4))
            << hex(*reply);
        const auto event = event_of(reply);
        ASSERT_TRUE(event) << hex(*reply);
        if (row.expected) {
            EXPECT_EQ(*event, *row.expected) << hex(*reply);
        } else {
            const auto* m = std::get_if<ev::Meter>(&*event);
            ASSERT_TRUE(m) << hex(*reply);
            EXPECT_EQ(m->id, row.meter_id);
            // Nine bytes: FE FE E0 94 15, the meter id, two value bytes, and FD.
            EXPECT_EQ(reply->size(), 9u) << "meters carry two BCD bytes";
        }
    }
    // 08 switches to memory mode; the bare 07 after it must return to VFO mode.
    EXPECT_EQ(port.reply_to(frame({0x08})), kOk);
    EXPECT_EQ(sim.state().at("memory_mode"), "1");
    EXPECT_EQ(port.reply_to(frame({0x07})), kOk);
    EXPECT_EQ(sim.state().at("memory_mode"), "0");
    // Mode and filter only: the data flag travels in 26 and 1A 06.
    EXPECT_EQ(port.reply_to(frame({0x04})), (Bytes{0xFE, 0xFE, 0xE0, 0x94, 0x04, 0x01, 0x01, 0xFD}));
}

// Each command as the link writes it (the codec's own frames) gets FB, changes
// `state`, and reads back through its polling query.
TEST_F(SimRadio, CommandsAreAcknowledgedAppliedAndReadBack) {
    struct Row {
        RadioCommand command;
        std::vector<std::pair<std::string, std::string>> state;
        Bytes query;
        std::optional<RadioEvent> readback;
    };
    // The rows run in order and depend on each other. With VFO 1 selected, SetFrequency 3573000
    // lands in freq_b. SwapVfo then exchanges the two frequencies, and EqualizeVfo copies the
    // selected VFO's 7074000 to both.
    const Row rows[] = {
        {cmd::SetFrequency{7074000}, {{"freq_a", "7074000"}}, frame({0x03}), ev::Frequency{7074000}},
        {cmd::SetMode{0x03, 2},
         {{"mode_a", "CW"}, {"filter_a", "2"}},
         frame({0x04}),
         ev::ModeInfo{0x03, 2, false}},
        {cmd::SetMode{0x00, 3},
         {{"mode_a", "LSB"}, {"filter_a", "3"}},
         frame({0x04}),
         ev::ModeInfo{0x00, 3, false}},
        {cmd::SetDataMode{true}, {{"data_a", "1"}}, frame({0x04}), ev::ModeInfo{0x00, 3, false}},
        {cmd::SetDataMode{false}, {{"data_a", "0"}}, frame({0x04}), ev::ModeInfo{0x00, 3, false}},
        {cmd::SetSplit{true}, {{"split", "1"}}, frame({0x0F}), ev::Split{true}},
        {cmd::SetAfGain{200}, {{"af", "200"}}, frame({0x14, 0x01}), ev::AfGain{200}},
        {cmd::SetRfGain{17}, {{"rf", "17"}}, frame({0x14, 0x02}), ev::RfGain{17}},
        {cmd::SetSquelch{5}, {{"sql", "5"}}, frame({0x14, 0x03}), ev::Squelch{5}},
        {cmd::SetNrLevel{9}, {{"nr_level", "9"}}, frame({0x14, 0x06}), ev::NrLevel{9}},
        {cmd::SetRfPower{100}, {{"rf_power", "100"}}, frame({0x14, 0x0A}), ev::RfPower{100}},
        {cmd::SetMicGain{44}, {{"mic", "44"}}, frame({0x14, 0x0B}), ev::MicGain{44}},
        {cmd::SetCompLevel{66}, {{"comp", "66"}}, frame({0x14, 0x0E}), ev::CompLevel{66}},
        {cmd::SetNbLevel{77}, {{"nb_level", "77"}}, frame({0x14, 0x12}), ev::NbLevel{77}},
        {cmd::SetMonitorLevel{255}, {{"monitor", "255"}}, frame({0x14, 0x15}), ev::MonitorLevel{255}},
        {cmd::SetUsbAfLevel{99}, {{"usb_af", "99"}}, frame({0x1A, 0x05, 0x00, 0x60}), ev::UsbAfLevel{99}},
        {cmd::SetUsbModLevel{0}, {{"usb_mod", "0"}}, frame({0x1A, 0x05, 0x00, 0x65}), ev::UsbModLevel{0}},
        {cmd::SetPreamp{2}, {{"preamp", "2"}}, frame({0x16, 0x02}), ev::Preamp{2}},
        {cmd::SetAgc{3}, {{"agc", "3"}}, frame({0x16, 0x12}), ev::Agc{3}},
        {cmd::SetNoiseBlanker{true}, {{"nb", "1"}}, frame({0x16, 0x22}), ev::NoiseBlanker{true}},
        {cmd::SetNoiseReduction{true}, {{"nr", "1"}}, frame({0x16, 0x40}), ev::NoiseReduction{true}},
        {cmd::SetAttenuator{true}, {{"att", "1"}}, frame({0x11}), ev::Attenuator{true}},
        {cmd::SetTuner{true}, {{"tuner", "1"}}, frame({0x1C, 0x01}), ev::Tuner{true}},
        {cmd::SetPtt{true}, {{"ptt", "1"}}, frame({0x1C, 0x00}), ev::Transmitting{true}},
        {cmd::SetPtt{false}, {{"ptt", "0"}}, frame({0x1C, 0x00}), ev::Transmitting{false}},
        {cmd::SelectVfo{1}, {{"vfo", "1"}}, {}, std::nullopt},
        {cmd::SetFrequency{3573000},
         {{"freq_b", "3573000"}, {"freq_a", "7074000"}},
         frame({0x03}),
         ev::Frequency{3573000}},
        {cmd::SwapVfo{},
         {{"freq_a", "3573000"}, {"freq_b", "7074000"}, {"vfo", "1"}},
         frame({0x03}),
         ev::Frequency{7074000}},
        {cmd::EqualizeVfo{},
         {{"freq_a", "7074000"}, {"freq_b", "7074000"}, {"mode_a", "LSB"}},
         frame({0x03}),
         ev::Frequency{7074000}},
        {cmd::SelectVfo{0}, {{"vfo", "0"}}, frame({0x03}), ev::Frequency{7074000}},
        {cmd::SetScope{true}, {{"scope_on", "1"}, {"scope_out", "1"}}, {}, std::nullopt},
        {cmd::SetScope{false}, {{"scope_on", "0"}, {"scope_out", "0"}}, {}, std::nullopt},
        {cmd::SetScopeSpan{1000000}, {{"scope_fixed", "0"}, {"scope_half_span", "500000"}}, {}, std::nullopt},
        {cmd::SetPower{false}, {{"powered", "0"}}, {}, std::nullopt},
        {cmd::SetPower{true}, {{"powered", "1"}, {"rf_power", "100"}}, frame({0x03}), ev::Frequency{7074000}},
    };
    // command_frames is given the filter currently in use, starting at 1 and following each
    // SetMode. The two SetDataMode rows therefore encode with filter 3.
    std::uint8_t last_filter = 1;
    for (const Row& row : rows) {
        // A command can become several frames, and each one must get FB before the state is
        // checked.
        const auto frames = civ::command_frames(row.command, last_filter);
        if (const auto* m = std::get_if<cmd::SetMode>(&row.command)) last_filter = m->filter;
        for (const Bytes& f : frames) {
            SCOPED_TRACE(hex(f));
            const auto reply = port.reply_to(f);
            ASSERT_TRUE(reply) << "no answer";
            EXPECT_EQ(*reply, kOk);
        }
        const auto state = sim.state();
        for (const auto& [key, value] : row.state) {
            ASSERT_TRUE(state.count(key)) << key;
            EXPECT_EQ(state.at(key), value) << key << " after " << hex(frames.at(0));
        }
        // Rows without a query, such as SelectVfo{1}, the scope rows and power off, are checked
        // through state only.
        if (!row.query.empty()) {
            EXPECT_EQ(event_of(port.reply_to(row.query)), row.readback) << hex(frames.at(0));
        }
    }
}

// The radio's answer with this body: a frame with the addresses the other way round.
Bytes reply(std::initializer_list<std::uint8_t> body) {
    // Swapping bytes 2 and 3 turns a request into the radio's answer, sent to E0 from 94.
    Bytes f = frame(body);
    std::swap(f[2], f[3]);
    return f;
}

// What other controllers of an IC-7300 send, answered as the radio answers:
// each request in order, then the state it leaves.
TEST_F(SimRadio, AnswersTheCommandsOtherControllersSend) {
    struct Exchange {
        Bytes request;
        Bytes answer;
    };
    const Bytes ok = kOk;
    const Bytes ng = kNg;
    // The exchanges run in order, and the state check after the loop depends on what they wrote.
    // For example the 25 01 write is read back at once and leaves freq_b at 7070000.
    const Exchange exchanges[] = {
        // Frequencies of the selected (00) and the other (01) VFO.
        {frame({0x25, 0x00}), reply({0x25, 0x00, 0x00, 0x40, 0x07, 0x14, 0x00})},
        {frame({0x25, 0x01}), reply({0x25, 0x01, 0x00, 0x00, 0x10, 0x07, 0x00})},
        {frame({0x25, 0x01, 0x00, 0x00, 0x07, 0x07, 0x00}), ok},
        {frame({0x25, 0x01}), reply({0x25, 0x01, 0x00, 0x00, 0x07, 0x07, 0x00})},
        {frame({0x25, 0x00, 0x99, 0x99, 0x99, 0x99, 0x09}), ng},
        {frame({0x25, 0x02}), ng},
        // Mode, data flag and filter per VFO.
        {frame({0x26, 0x00}), reply({0x26, 0x00, 0x01, 0x00, 0x01})},
        {frame({0x26, 0x01}), reply({0x26, 0x01, 0x00, 0x00, 0x01})},
        {frame({0x26, 0x01, 0x03, 0x00, 0x02}), ok},
        {frame({0x26, 0x01}), reply({0x26, 0x01, 0x03, 0x00, 0x02})},
        {frame({0x26, 0x00, 0x01, 0x01, 0x01}), ok},
        {frame({0x1A, 0x06}), reply({0x1A, 0x06, 0x01, 0x01})},
        {frame({0x26, 0x00, 0x06, 0x00, 0x01}), ng}, // no mode 06
        {frame({0x26, 0x00, 0x01, 0x02, 0x01}), ng},
        {frame({0x26, 0x00, 0x01, 0x00, 0x04}), ng},
        // Filter widths, kept per mode family and filter: SSB data FIL1 1.2 kHz (16),
        // SSB FIL1 3.0 kHz (34), AM FIL2 6 kHz (29); FM's are fixed.
        {frame({0x1A, 0x03}), reply({0x1A, 0x03, 0x16})},
        {frame({0x26, 0x00, 0x01, 0x00, 0x01}), ok},
        {frame({0x1A, 0x03}), reply({0x1A, 0x03, 0x34})},
        {frame({0x1A, 0x03, 0x28}), ok},
        {frame({0x1A, 0x03}), reply({0x1A, 0x03, 0x28})},
        {frame({0x1A, 0x03, 0x41}), ng},
        {frame({0x1A, 0x03, 0x2A}), ng},
        {frame({0x06, 0x02, 0x02}), ok},
        {frame({0x1A, 0x03}), reply({0x1A, 0x03, 0x29})},
        {frame({0x1A, 0x03, 0x49}), ok},
        {frame({0x1A, 0x03, 0x50}), ng},
        {frame({0x06, 0x05, 0x01}), ok},
        {frame({0x1A, 0x03}), ng},
        {frame({0x1A, 0x03, 0x10}), ng},
        {frame({0x06, 0x01, 0x01}), ok},
        {frame({0x1A, 0x03}), reply({0x1A, 0x03, 0x28})},
        // Identity, transmit frequency monitor, squelch status (open at squelch 0).
        {frame({0x19, 0x00}), reply({0x19, 0x00, 0x94})},
        {frame({0x1C, 0x03}), reply({0x1C, 0x03, 0x00})},
        {frame({0x1C, 0x03, 0x01}), ok},
        {frame({0x1C, 0x03}), reply({0x1C, 0x03, 0x01})},
        {frame({0x15, 0x01}), reply({0x15, 0x01, 0x01})},
        // RIT: 4 BCD digits, least significant byte first, then the sign.
        {frame({0x21, 0x00}), reply({0x21, 0x00, 0x00, 0x00, 0x00})},
        {frame({0x21, 0x00, 0x50, 0x01, 0x01}), ok},
        {frame({0x21, 0x00}), reply({0x21, 0x00, 0x50, 0x01, 0x01})},
        {frame({0x21, 0x00, 0x5A, 0x01, 0x00}), ng},
        {frame({0x21, 0x01, 0x01}), ok},
        {frame({0x21, 0x01}), reply({0x21, 0x01, 0x01})},
        {frame({0x21, 0x02}), reply({0x21, 0x02, 0x00})},
        // More functions and levels.
        {frame({0x16, 0x44, 0x01}), ok},
        {frame({0x16, 0x44}), reply({0x16, 0x44, 0x01})},
        {frame({0x16, 0x47, 0x02}), ok},
        {frame({0x16, 0x47, 0x03}), ng},
        {frame({0x14, 0x0C}), reply({0x14, 0x0C, 0x00, 0x85})},
        {frame({0x14, 0x09, 0x01, 0x71}), ok},
        {frame({0x1A, 0x04}), reply({0x1A, 0x04, 0x08})},
        // Menu items: the data-mode audio inputs, the VOX delay.
        {frame({0x1A, 0x05, 0x00, 0x66}), reply({0x1A, 0x05, 0x00, 0x66, 0x00})},
        {frame({0x1A, 0x05, 0x00, 0x67}), reply({0x1A, 0x05, 0x00, 0x67, 0x03})},
        {frame({0x1A, 0x05, 0x00, 0x66, 0x03}), ok},
        {frame({0x1A, 0x05, 0x00, 0x66, 0x04}), ng},
        {frame({0x1A, 0x05, 0x01, 0x59}), reply({0x1A, 0x05, 0x01, 0x59, 0x02})},
        {frame({0x1A, 0x05, 0x01, 0x59, 0x15}), ok},
        {frame({0x1A, 0x05, 0x01, 0x59}), reply({0x1A, 0x05, 0x01, 0x59, 0x15})}, // BCD, not binary
        {frame({0x1A, 0x05, 0x09, 0x99}), ng},
        // The clock a controller sets at start-up: date yyyy mm dd, time hh mm.
        {frame({0x1A, 0x05, 0x00, 0x94, 0x20, 0x26, 0x12, 0x16}), ok},
        {frame({0x1A, 0x05, 0x00, 0x94}), reply({0x1A, 0x05, 0x00, 0x94, 0x20, 0x26, 0x12, 0x16})},
        {frame({0x1A, 0x05, 0x00, 0x95, 0x02, 0x00}), ok},
        {frame({0x1A, 0x05, 0x00, 0x95}), reply({0x1A, 0x05, 0x00, 0x95, 0x02, 0x00})},
        {frame({0x1A, 0x05, 0x00, 0x95, 0x24, 0x00}), ng},
        {frame({0x1A, 0x05, 0x00, 0x95, 0x02}), ng},
        {frame({0x07}), ok}, // VFO mode, as the radio takes it
    };
    // The whole first reply to the controller must equal the expected frame byte for byte.
    for (const Exchange& e : exchanges) EXPECT_EQ(port.reply_to(e.request), e.answer) << hex(e.request);

    const auto state = sim.state();
    // Each value follows from the writes above. For example the RIT digits 50 01 read least
    // significant byte first give 150, and sign byte 01 makes rit_hz -150.
    const std::map<std::string, std::string> expected{
        {"freq_b", "7070000"}, {"mode_b", "CW"},      {"filter_b", "2"},   {"mode_a", "USB"},
        {"data_a", "0"},       {"width_a", "2400"},   {"width_b", "500"},  {"xfc", "1"},
        {"rit", "1"},          {"rit_hz", "-150"},    {"compressor", "1"}, {"break_in", "2"},
        {"cw_pitch", "171"},   {"data_off_mod", "3"}, {"data_mod", "3"},   {"vfo", "0"},
        {"date", "20261216"},  {"time", "200"},       {"vox_delay", "15"},
    };
    for (const auto& [key, value] : expected) EXPECT_EQ(state.at(key), value) << key;
}

// The two older answers this project's controller was first written against.
TEST(SimRadioOptions, VfoReadAndModeWithDataGiveTheOlderAnswers) {
    // Both options change only the answers this test checks.
    SimProcess sim({"--vfo-read", "--mode-with-data"});
    Port port(sim.device());
    ASSERT_TRUE(port.is_open());
    // With --vfo-read a bare 07 is a read answered with the selected VFO, and 07 01 selects the
    // other one.
    EXPECT_EQ(port.reply_to(frame({0x07})), reply({0x07, 0x00}));
    EXPECT_EQ(port.reply_to(frame({0x07, 0x01})), kOk);
    EXPECT_EQ(port.reply_to(frame({0x07})), reply({0x07, 0x01}));
    EXPECT_EQ(port.reply_to(frame({0x26, 0x00, 0x00, 0x01, 0x02})), kOk);
    // With --mode-with-data the 04 answer carries a third byte after mode and filter, which
    // decodes as the data flag.
    EXPECT_EQ(port.reply_to(frame({0x04})), reply({0x04, 0x00, 0x01, 0x02}));
    EXPECT_EQ(event_of(port.reply_to(frame({0x04}))), (RadioEvent{ev::ModeInfo{0x00, 2, true}}));
    sim.command("mode CW 3");
    const auto frames = port.frames_for(kReplyTimeout, [](const auto& f) { return !f.empty(); });
    ASSERT_FALSE(frames.empty());
    EXPECT_EQ(frames[0], (Bytes{0xFE, 0xFE, 0x00, 0x94, 0x01, 0x03, 0x01, 0x03, 0xFD}));
}

// What the radio does not take is refused with FA and changes nothing.
TEST_F(SimRadio, RefusesInvalidCommandsWithFa) {
    // Each frame is answered FA, whether it is out of range, badly encoded or unknown.
    const Bytes refused[] = {
        frame({0x14, 0x01, 0x03, 0x00}),             // level above 255
        frame({0x14, 0x01, 0x01, 0x2A}),             // not BCD
        frame({0x05, 0x99, 0x99, 0x99, 0x99, 0x09}), // 999.9 MHz
        frame({0x05, 0x00, 0x00, 0x01}),             // short frequency
        frame({0x06, 0x06, 0x01}),                   // unknown mode
        frame({0x06, 0x01, 0x04}),                   // no FIL4
        frame({0x11, 0x10}),                         // no 10 dB attenuator
        frame({0x16, 0x12, 0x00}),                   // AGC 0
        frame({0x07, 0x05}),
        frame({0x1C, 0x00, 0x02}),
        frame({0x27, 0x10, 0x05}),
        frame({0x15, 0x77}),
        frame({0x42}),
    };
    // Comparing the whole state map shows that no refused frame changed any key.
    const auto before = sim.state();
    for (const Bytes& f : refused) EXPECT_EQ(port.reply_to(f), kNg) << hex(f);
    EXPECT_EQ(sim.state(), before);
}

// Broadcasts go to address 00 and are only the first frame seen after each front-panel change.
TEST_F(SimRadio, FrontPanelChangesAreBroadcastWhileTransceiveIsOn) {
    sim.command("freq 7074000");
    auto frames = port.frames_for(kReplyTimeout, [](const auto& f) { return !f.empty(); });
    ASSERT_FALSE(frames.empty());
    EXPECT_EQ(frames[0], (Bytes{0xFE, 0xFE, 0x00, 0x94, 0x00, 0x00, 0x40, 0x07, 0x07, 0x00, 0xFD}));
    EXPECT_EQ(event_of(frames[0]), RadioEvent{ev::Frequency{7074000}});

    sim.command("mode CW 2");
    frames = port.frames_for(kReplyTimeout, [](const auto& f) { return !f.empty(); });
    ASSERT_FALSE(frames.empty());
    EXPECT_EQ(frames[0][2], 0x00);
    EXPECT_EQ(frames[0], (Bytes{0xFE, 0xFE, 0x00, 0x94, 0x01, 0x03, 0x02, 0xFD}));
    EXPECT_EQ(event_of(frames[0]), (RadioEvent{ev::ModeInfo{0x03, 2, false}}));

    // Only the mode changes; the decoded filter is still 2 from "mode CW 2".
    sim.command("mode usb"); // the filter stays
    frames = port.frames_for(kReplyTimeout, [](const auto& f) { return !f.empty(); });
    ASSERT_FALSE(frames.empty());
    EXPECT_EQ(event_of(frames[0]), (RadioEvent{ev::ModeInfo{0x01, 2, false}}));

    sim.command("transceive off");
    sim.command("freq 10136000");
    // With transceive off the change sends nothing within 600 ms, yet a poll still reads it.
    EXPECT_EQ(port.accepted_within(600ms), 0u);
    EXPECT_EQ(event_of(port.reply_to(frame({0x03}))), RadioEvent{ev::Frequency{10136000}});

    // Bad input on stdin is refused and changes nothing.
    for (const char* bad : {"freq 29999", "freq 74800001", "freq 7.1", "mode RTTX", "mode USB 4",
                            "echo maybe", "frobnicate", ""})
        sim.command(bad);
    // After the bad lines the state still holds the last accepted values.
    const auto state = sim.state();
    EXPECT_EQ(state.at("freq_a"), "10136000");
    EXPECT_EQ(state.at("mode_a"), "USB");
    EXPECT_EQ(state.at("filter_a"), "2");
}

// A level knob turned on the front panel is not broadcast; the next poll reads it.
TEST_F(SimRadio, LevelKnobsAreReadAtTheNextPoll) {
    // Nothing is sent within 600 ms; the next poll returns 200 as the two BCD bytes 02 00.
    sim.command("level af 200");
    EXPECT_EQ(port.accepted_within(600ms), 0u);
    EXPECT_EQ(port.reply_to(frame({0x14, 0x01})),
              (Bytes{0xFE, 0xFE, 0xE0, 0x94, 0x14, 0x01, 0x02, 0x00, 0xFD}));
    sim.command("level rf_power 0"); // a synonym of power
    sim.command("level usb_mod 255");
    auto state = sim.state();
    EXPECT_EQ(state.at("af"), "200");
    EXPECT_EQ(state.at("rf_power"), "0");
    EXPECT_EQ(state.at("usb_mod"), "255");
    EXPECT_EQ(event_of(port.reply_to(frame({0x14, 0x0A}))), RadioEvent{ev::RfPower{0}});

    // Each line is refused: out of range, not an integer, a missing or extra value, an unknown
    // name, or a key that is not a level.
    const auto before = sim.state();
    for (const char* bad : {"level af 256", "level af -1", "level af 12.5", "level af", "level volume 10",
                            "level af 10 20", "level powered 1", "level"})
        sim.command(bad);
    EXPECT_EQ(sim.state(), before);
    EXPECT_EQ(port.reply_to(frame({0x14, 0x01})),
              (Bytes{0xFE, 0xFE, 0xE0, 0x94, 0x14, 0x01, 0x02, 0x00, 0xFD}));
}

TEST(SimRadioOptions, NoTransceiveStartsWithoutBroadcasts) {
    // Broadcasts stay off until the "transceive on" line.
    SimProcess sim({"--no-transceive"});
    Port port(sim.device());
    ASSERT_TRUE(port.is_open());
    sim.command("freq 7074000");
    EXPECT_EQ(port.accepted_within(600ms), 0u);
    sim.command("transceive on");
    sim.command("freq 7075000");
    const auto frames = port.frames_for(kReplyTimeout, [](const auto& f) { return !f.empty(); });
    // Exactly one frame arrives after the change, and it carries the new frequency.
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(event_of(frames[0]), RadioEvent{ev::Frequency{7075000}});
}

// One scope sweep. points holds the waveform bytes of divisions after 01, centre_hz comes from a
// 22-byte first frame, and axis is decoded from the first division's data.
struct Sweep {
    std::vector<std::size_t> frame_sizes;
    std::vector<std::uint8_t> divisions;
    std::vector<std::uint8_t> points;
    std::uint64_t centre_hz = 0;
    std::optional<ScopeAxis> axis;
};

// Joins 27 00 frames into sweeps: a division 01 opens one, division 11 closes it.
std::vector<Sweep> sweeps_in(const std::vector<Bytes>& frames) {
    // Frames before the first division 01 are ignored. A new 01 starts over, and a sweep still
    // open when the frames run out is dropped.
    std::vector<Sweep> sweeps;
    std::optional<Sweep> open;
    for (const Bytes& f : frames) {
        civ::Decoded d = civ::decode_frame(f, false);
        const auto* div = std::get_if<civ::ScopeDivision>(&d);
        if (!div) continue;
        if (div->division == 0x01) {
            open = Sweep{};
            if (f.size() == 22)
                open->centre_hz = civ::decode_frequency(std::span(f).subspan<10, 5>()).value_or(0);
            open->axis = civ::decode_sweep_header(div->data);
        }
        if (!open) continue;
        open->frame_sizes.push_back(f.size());
        open->divisions.push_back(div->division);
        // Division 01 carries the header, not waveform points.
        if (div->division != 0x01)
            open->points.insert(open->points.end(), div->data.begin(), div->data.end());
        if (div->division == 0x11) {
            sweeps.push_back(*open);
            open.reset();
        }
    }
    return sweeps;
}

TEST_F(SimRadio, StreamsFullSweepsWhileBothScopeSwitchesAreOn) {
    // Scope on without the waveform output: nothing flows.
    EXPECT_EQ(port.reply_to(frame({0x27, 0x10, 0x01})), kOk);
    // With only the scope switched on (27 10), no frame to the controller arrives within 500 ms.
    EXPECT_EQ(port.accepted_within(500ms), 0u);

    EXPECT_EQ(port.reply_to(frame({0x27, 0x11, 0x01})), kOk);
    // The rate uses the measured time, since frames_for without a condition runs its whole three
    // seconds.
    const auto t0 = Clock::now();
    const auto frames = port.frames_for(3s);
    const double seconds = std::chrono::duration<double>(Clock::now() - t0).count();
    const auto sweeps = sweeps_in(frames);
    // About 15 a second; loosely, on a loaded machine.
    EXPECT_GE(static_cast<double>(sweeps.size()) / seconds, 10.0 * 0.8);
    EXPECT_LE(static_cast<double>(sweeps.size()) / seconds, 40.0);
    const std::vector<std::uint8_t> divisions{0x01, 0x02, 0x03, 0x04, 0x05, 0x06,
                                              0x07, 0x08, 0x09, 0x10, 0x11};
    // Each waveform frame carries its size minus 10 bytes: nine 60-byte frames give 450 points and
    // the 35-byte frame 25, making the 475 checked below.
    const std::vector<std::size_t> sizes{22, 60, 60, 60, 60, 60, 60, 60, 60, 60, 35}; // as the real radio's
    std::set<std::vector<std::uint8_t>> distinct;
    for (const Sweep& s : sweeps) {
        ASSERT_EQ(s.points.size(), 475u);
        EXPECT_EQ(s.divisions, divisions);
        EXPECT_EQ(s.frame_sizes, sizes);
        EXPECT_EQ(s.centre_hz, 14074000u);
        EXPECT_LE(*std::max_element(s.points.begin(), s.points.end()), 160);
        distinct.insert(s.points);
    }
    // More than half of the sweeps must differ from each other.
    EXPECT_GT(distinct.size(), sweeps.size() / 2) << "the picture should move";

    // The next sweeps follow the tuned frequency.
    sim.command("freq 7074000");
    // The last sweep is used because sweeps already under way may still carry the old centre.
    const auto later = sweeps_in(port.frames_for(1s));
    ASSERT_FALSE(later.empty());
    EXPECT_EQ(later.back().centre_hz, 7074000u);

    // Off: once the line has drained, nothing more.
    port.send(frame({0x27, 0x11, 0x00}));
    // Sweeps already sent before the 27 11 00 are drained for 500 ms; only the 700 ms after that
    // must hold none.
    port.frames_for(500ms);
    EXPECT_TRUE(sweeps_in(port.frames_for(700ms)).empty());
}

TEST_F(SimRadio, TheSweepHeaderFollowsTheSpanAndModeSetOnTheScope) {
    EXPECT_EQ(port.reply_to(frame({0x27, 0x10, 0x01})), kOk);
    EXPECT_EQ(port.reply_to(frame({0x27, 0x11, 0x01})), kOk);
    auto last_axis = [&] {
        const auto sweeps = sweeps_in(port.frames_for(600ms));
        return sweeps.empty() ? std::nullopt : sweeps.back().axis;
    };
    // In centre mode the third value is the half span, which starts at 25000.
    EXPECT_EQ(last_axis(), (ScopeAxis{ScopeMode::Centre, 14074000, 25000, false}));

    // The span command as the panel writes it: centre mode, then the span.
    for (const Bytes& f : civ::command_frames(cmd::SetScopeSpan{20000}, 1)) EXPECT_EQ(port.reply_to(f), kOk);
    // A 20000 span becomes a half span of 10000 in both the header and the state.
    EXPECT_EQ(last_axis(), (ScopeAxis{ScopeMode::Centre, 14074000, 10000, false}));
    const auto state = sim.state();
    EXPECT_EQ(state.at("scope_half_span"), "10000");
    EXPECT_EQ(port.reply_to(frame({0x27, 0x15, 0x00})),
              (Bytes{0xFE, 0xFE, 0xE0, 0x94, 0x27, 0x15, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0xFD}));

    // Fixed mode: the edges, out of range while the frequency is outside them.
    EXPECT_EQ(port.reply_to(frame({0x27, 0x14, 0x00, 0x01})), kOk);
    EXPECT_EQ(port.reply_to(frame({0x27, 0x14, 0x00})),
              (Bytes{0xFE, 0xFE, 0xE0, 0x94, 0x27, 0x14, 0x00, 0x01, 0xFD}));
    EXPECT_EQ(last_axis(), (ScopeAxis{ScopeMode::Fixed, 1800000, 2000000, true}));
    sim.command("freq 1850000");
    // Sweeps made before the frequency change are drained so that last_axis sees newer ones.
    port.frames_for(200ms);
    EXPECT_EQ(last_axis(), (ScopeAxis{ScopeMode::Fixed, 1800000, 2000000, false}));

    // Spans the radio has not, the sub scope, bad digits: refused, nothing changed.
    const Bytes refused[] = {
        frame({0x27, 0x15, 0x00, 0x00, 0x30, 0x00, 0x00, 0x00}), // ±3 kHz
        frame({0x27, 0x15, 0x01, 0x00, 0x50, 0x00, 0x00, 0x00}),
        frame({0x27, 0x15, 0x00, 0x0A, 0x50, 0x00, 0x00, 0x00}),
        frame({0x27, 0x14, 0x00, 0x02}),
    };
    // Every refused frame leaves the half span as it was.
    for (const Bytes& f : refused) EXPECT_EQ(port.reply_to(f), kNg) << hex(f);
    EXPECT_EQ(sim.state().at("scope_half_span"), "10000");
}

TEST_F(SimRadio, SilentAnswersNothingAndStreamsNothing) {
    EXPECT_EQ(port.reply_to(frame({0x27, 0x10, 0x01})), kOk);
    EXPECT_EQ(port.reply_to(frame({0x27, 0x11, 0x01})), kOk);
    sim.command("silent on");
    // The state read waits for the simulator to take "silent on" before anything is sent.
    sim.state();            // the command has been taken
    port.frames_for(300ms); // what was already on the line
    // Neither a query nor a front-panel change may produce a frame within 800 ms.
    port.send(frame({0x03}));
    sim.command("freq 7074000");
    EXPECT_TRUE(port.frames_for(800ms).empty());

    sim.command("silent off");
    const auto reply = port.reply_to(frame({0x03}));
    EXPECT_EQ(event_of(reply), RadioEvent{ev::Frequency{7074000}});
    // Once silent is off, queries are answered and streaming resumes.
    EXPECT_FALSE(sweeps_in(port.frames_for(1s)).empty());
}

TEST(SimRadioEcho, EchoesEveryFrameBeforeItsReply) {
    SimProcess sim({"--echo"});
    Port port(sim.device());
    ASSERT_TRUE(port.is_open());
    const Bytes query = frame({0x14, 0x01});
    // Addressed to 7C instead of 94, so it is echoed but not answered.
    const Bytes not_ours{0xFE, 0xFE, 0x7C, 0xE0, 0x03, 0xFD};
    port.send(not_ours);
    port.send(query);
    // Waits for exactly three frames: two echoes, then the answer, with 128 being the starting AF
    // gain.
    auto frames = port.frames_for(kReplyTimeout, [](const auto& f) { return f.size() >= 3; });
    ASSERT_EQ(frames.size(), 3u);
    EXPECT_EQ(frames[0], not_ours); // echoed, not answered
    EXPECT_EQ(frames[1], query);
    EXPECT_EQ(event_of(frames[2]), RadioEvent{ev::AfGain{128}});

    sim.command("echo off");
    sim.state();
    port.send(query);
    frames = port.frames_for(kReplyTimeout, [](const auto& f) { return !f.empty(); });
    // A further 300 ms read confirms that no echo follows the answer.
    port.frames_for(300ms); // nothing else follows
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(event_of(frames[0]), RadioEvent{ev::AfGain{128}});

    sim.command("echo on");
    sim.state();
    // The echo is addressed to 94, so reply_to passes over it to the answer.
    const auto reply = port.reply_to(query); // skips the echo
    EXPECT_EQ(event_of(reply), RadioEvent{ev::AfGain{128}});
}

TEST_F(SimRadio, SwitchedOffItWakesOnlyForThePreambleAndPowerOn) {
    // 18 00 switches the radio off; while off, neither the query nor the front-panel change
    // produces a frame.
    EXPECT_EQ(port.reply_to(frame({0x18, 0x00})), kOk);
    EXPECT_EQ(sim.state().at("powered"), "0");
    port.send(frame({0x03}));
    sim.command("freq 7074000");
    EXPECT_TRUE(port.frames_for(600ms).empty());

    // A plain two-FE frame and a 20-FE run are both too short to wake it.
    port.send(frame({0x18, 0x01})); // no wake-up run
    EXPECT_TRUE(port.frames_for(600ms).empty());
    Bytes short_run(20, 0xFE);
    const Bytes on = frame({0x18, 0x01});
    short_run.insert(short_run.end(), on.begin(), on.end());
    port.send(short_run);
    EXPECT_TRUE(port.frames_for(600ms).empty());

    const auto wake = civ::command_frames(cmd::SetPower{true}, 1).at(0);
    // 157 bytes: a run of 152 FE, then 94 E0 18 01 FD.
    ASSERT_EQ(wake.size(), 157u);
    EXPECT_EQ(port.reply_to(wake), kOk);
    EXPECT_EQ(sim.state().at("powered"), "1");
    // The frequency is the starting one, so the front-panel change made while off was not applied.
    EXPECT_EQ(event_of(port.reply_to(frame({0x03}))), RadioEvent{ev::Frequency{14074000}});
}

TEST_F(SimRadio, TransmitMetersArePlausibleAndTheSMeterMoves) {
    std::set<std::uint8_t> s_values;
    // Twenty S-meter polls must give more than three distinct values.
    for (int i = 0; i < 20; ++i) {
        const auto e = event_of(port.reply_to(frame({0x15, 0x02})));
        ASSERT_TRUE(e && std::holds_alternative<ev::Meter>(*e));
        s_values.insert(std::get<ev::Meter>(*e).value);
    }
    EXPECT_GT(s_values.size(), 3u);
    // 255 stands for no meter answer, so it fails the bounds below.
    const auto meter = [&](std::uint8_t id) {
        const auto e = event_of(port.reply_to(frame({0x15, id})));
        return e && std::holds_alternative<ev::Meter>(*e) ? std::get<ev::Meter>(*e).value : 255;
    };
    EXPECT_EQ(meter(0x11), 0) << "no power out while receiving";

    EXPECT_EQ(port.reply_to(frame({0x1C, 0x00, 0x01})), kOk);
    EXPECT_GT(meter(0x11), 10); // PO
    EXPECT_LT(meter(0x12), 80); // SWR below 2.0
    EXPECT_GT(meter(0x12), 0);
    EXPECT_LE(meter(0x13), 120); // ALC within its zone
    EXPECT_EQ(meter(0x02), 0);   // no S-meter while transmitting
    EXPECT_EQ(port.reply_to(frame({0x1C, 0x00, 0x00})), kOk);
    EXPECT_EQ(meter(0x11), 0);
}

// Held still, every meter reads the same at each poll, receiving and transmitting.
TEST(SimRadioOptions, StillHoldsEveryMeterReading) {
    SimProcess sim({"--still"});
    Port port(sim.device());
    ASSERT_TRUE(port.is_open());
    // Eight polls per meter must give one value each. The sets come back in id order, so comparing
    // the vectors compares every meter.
    const auto readings = [&] {
        std::vector<std::set<std::uint8_t>> values;
        for (std::uint8_t id : {0x02, 0x11, 0x12, 0x13, 0x14, 0x15, 0x16}) {
            std::set<std::uint8_t>& seen = values.emplace_back();
            for (int i = 0; i < 8; ++i) {
                const auto e = event_of(port.reply_to(frame({0x15, id})));
                if (e && std::holds_alternative<ev::Meter>(*e)) seen.insert(std::get<ev::Meter>(*e).value);
            }
            EXPECT_EQ(seen.size(), 1u) << "meter " << int(id);
        }
        return values;
    };
    const auto receiving = readings();
    EXPECT_EQ(port.reply_to(frame({0x1C, 0x00, 0x01})), kOk);
    const auto transmitting = readings();
    EXPECT_NE(receiving, transmitting) << "keyed, the meters still follow the transmitter";
    EXPECT_EQ(port.reply_to(frame({0x1C, 0x00, 0x00})), kOk);
    // Unkeyed again, each meter returns to its receiving value.
    EXPECT_EQ(readings(), receiving);
}

TEST(SimRadioLog, LogsEveryFrameAsReceived) {
    // The pid in the directory name keeps parallel test runs apart.
    const auto dir =
        std::filesystem::temp_directory_path() / ("kestrane-sim-log-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    const auto path = dir / "frames.log";
    {
        SimProcess sim({"--log", path.string()});
        Port port(sim.device());
        ASSERT_TRUE(port.is_open());
        port.reply_to(frame({0x03}));
        port.reply_to(civ::command_frames(cmd::SetPower{true}, 1).at(0));
        // The two noise bytes before the frame do not appear in its log line.
        port.reply_to(Bytes{0x01, 0x02, 0xFE, 0xFE, 0x94, 0xE0, 0x14, 0x01, 0xFD}); // noise before the frame
        // The state read makes sure the simulator has handled everything sent before it is ended.
        sim.state();
    }
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    ASSERT_EQ(lines.size(), 3u);
    // Each line is a number followed by the frame's bytes in hex, each preceded by a space.
    const std::regex shape("^[0-9]+( [0-9A-F]{2})+$");
    for (const auto& l : lines) EXPECT_TRUE(std::regex_match(l, shape)) << l;
    EXPECT_EQ(lines[0].substr(lines[0].find(' ')), " FE FE 94 E0 03 FD");
    std::string wake;
    // The logged preamble is all 152 FE bytes as received, not shortened.
    for (int i = 0; i < 152; ++i) wake += " FE";
    EXPECT_EQ(lines[1].substr(lines[1].find(' ')), wake + " 94 E0 18 01 FD");
    EXPECT_EQ(lines[2].substr(lines[2].find(' ')), " FE FE 94 E0 14 01 FD");
    std::filesystem::remove_all(dir);
}

TEST(SimRadioLog, LogsTheAnswersOnRequest) {
    const auto dir =
        std::filesystem::temp_directory_path() / ("kestrane-sim-replies-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    const auto path = dir / "frames.log";
    {
        // With --log-replies, each received frame is followed by "> " lines for what the simulator
        // sent back: first the echo, then the answer.
        SimProcess sim({"--log", path.string(), "--log-replies", "--echo"});
        Port port(sim.device());
        ASSERT_TRUE(port.is_open());
        port.reply_to(frame({0x1A, 0x03}));
        port.reply_to(frame({0x42}));
        sim.state();
    }
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line.substr(line.find(' ')));
    const std::vector<std::string> expected{
        " FE FE 94 E0 1A 03 FD", " > FE FE 94 E0 1A 03 FD", " > FE FE E0 94 1A 03 34 FD",
        " FE FE 94 E0 42 FD",    " > FE FE 94 E0 42 FD",    " > FE FE E0 94 FA FD",
    };
    EXPECT_EQ(lines, expected);
    std::filesystem::remove_all(dir);

    SimProcess refused({"--log-replies"}); // nowhere to log to
    // --log-replies without --log makes the simulator exit with status 2.
    EXPECT_EQ(refused.wait_exit(5s), 2);
}

// Random bytes, FE and FD included, neither crash it nor stop it answering.
TEST_F(SimRadio, SurvivesGarbage) {
    // A fixed seed makes the garbage the same on every run.
    std::mt19937 rng(1234);
    std::uniform_int_distribution<int> byte(0, 255);
    std::uniform_int_distribution<int> marker(0, 9);
    for (int chunk = 0; chunk < 200; ++chunk) {
        Bytes noise(1024);
        for (auto& b : noise) {
            // A marker of 0, 1 or 2 (three in ten) forces FE, FD or 94; other bytes are random and
            // may also be these values.
            const int m = marker(rng);
            b = m == 0 ? 0xFE : m == 1 ? 0xFD : m == 2 ? 0x94 : static_cast<std::uint8_t>(byte(rng));
        }
        port.send(noise);
        // The radio's output is read between chunks.
        port.frames_for(1ms);
    }
    // The 5000-byte FE run and the 600 bytes with no FD test the longest preamble and an unending
    // body.
    Bytes run(5000, 0xFE); // an endless preamble
    port.send(run);
    Bytes body(600, 0x11); // a frame that never ends
    port.send(body);
    port.frames_for(500ms);
    // Still answering with the starting RF gain of 255, and still powered on even though the
    // random bytes may contain power commands.
    EXPECT_EQ(event_of(port.reply_to(frame({0x14, 0x02}))), RadioEvent{ev::RfGain{255}});
    EXPECT_EQ(sim.state().at("powered"), "1");
}

TEST_F(SimRadio, CloseTakesThePortAway) {
    EXPECT_EQ(port.reply_to(frame({0x03})).has_value(), true);
    sim.command("close");
    pollfd p{port.fd(), POLLIN, 0};
    // The closed port shows up as a hangup or an error within 5 s, and a read returns 0 or less.
    ASSERT_EQ(poll(&p, 1, 5000), 1);
    EXPECT_NE(p.revents & (POLLHUP | POLLERR), 0);
    std::uint8_t b[16];
    EXPECT_LE(read(port.fd(), b, sizeof b), 0);
    // The process lives on until told to stop.
    EXPECT_EQ(sim.state().at("powered"), "1");
    // quit ends the process with exit status 0.
    sim.command("quit");
    EXPECT_EQ(sim.wait_exit(5s), 0);
}

TEST(SimRadioExit, EndsCleanlyWhenStdinCloses) {
    SimProcess sim;
    ASSERT_FALSE(sim.device().empty());
    // The device is a pseudo-terminal under /dev/pts/.
    EXPECT_EQ(sim.device().rfind("/dev/pts/", 0), 0u) << sim.device();
    {
        Port port(sim.device());
        ASSERT_TRUE(port.is_open());
        port.send(frame({0x27, 0x10, 0x01}));
        // The Port closes at the end of this block, so the stream runs into a port nobody reads.
        port.send(frame({0x27, 0x11, 0x01})); // streaming into a port nobody reads
    }
    // Streaming by the time stdin closes.
    const auto until = std::chrono::steady_clock::now() + 30s;
    // state() returns a copy, so operator[] on it cannot add a key to the simulator.
    while (sim.state()["scope_out"] != "1" && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(20ms);
    ASSERT_EQ(sim.state()["scope_out"], "1");
    // Closing stdin must end the process with status 0 within 30 s, even while it streams.
    sim.close_stdin();
    EXPECT_EQ(sim.wait_exit(30s), 0);
}

// The controller closing and reopening the device finds it answering, in raw mode.
TEST(SimRadioReopen, AnswersAfterTheControllerReopens) {
    SimProcess sim;
    // Each pass opens, sets raw mode, queries and closes the device again.
    for (int i = 0; i < 3; ++i) {
        Port port(sim.device());
        ASSERT_TRUE(port.is_open());
        EXPECT_EQ(event_of(port.reply_to(frame({0x14, 0x02}))), RadioEvent{ev::RfGain{255}});
    }
    const int fd = open(sim.device().c_str(), O_RDWR | O_NOCTTY); // no termios set up this time
    ASSERT_GE(fd, 0);
    termios t{};
    ASSERT_EQ(tcgetattr(fd, &t), 0);
    // Opened without setting termios, the device still has echo and canonical mode off.
    EXPECT_EQ(t.c_lflag & (ECHO | ICANON), 0u) << "the device stays raw";
    close(fd);
}

} // namespace
} // namespace kestrane
