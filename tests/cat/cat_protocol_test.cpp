// The protocol through a real socket on 127.0.0.1: every command's exact reply
// bytes, plain and extended, the errors, the VFO tokens, the data modes, and the
// sets, each followed by a read and checked against the commands queued for the radio.
#include "cat/cat_protocol.h"
#include "cat_harness.h"
#include "gui/app/actions.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace kestrane {
namespace {

using test_support::CatClient;
using test_support::lines_in;

struct Exchange {
    const char* line;
    std::string reply;
};

using test_support::WindowPump;

class CatProtocol : public test_support::CatOnChannel {
  protected:
    void expect_exchanges(CatClient& client, const std::vector<Exchange>& table) {
        for (const Exchange& e : table) EXPECT_EQ(client.ask(e.line, lines_in(e.reply)), e.reply) << e.line;
    }
};

constexpr const char* kDumpStateReply = "1\n3073\n0\n"
                                        "30000.000000 74800000.000000 0x401dbf -1 -1 0x3 0x1\n"
                                        "0 0 0 0 0 0 0\n"
                                        "1800000.000000 54000000.000000 0x401dbf 2000 100000 0x3 0x1\n"
                                        "0 0 0 0 0 0 0\n"
                                        "0x401dbf 1\n0 0\n"
                                        "0xc0c 2400\n0x192 500\n0x400001 6000\n0x1020 15000\n0 0\n"
                                        "9999\n9999\n0\n0\n"
                                        "1 2 \n20 \n"
                                        "0x40000202\n0x40000202\n0x837003713b\n0x3713b\n0x0\n0x0\n"
                                        "vfo_ops=0x801\nptt_type=0x1\ntargetable_vfo=0x3\n"
                                        "has_set_vfo=1\nhas_get_vfo=1\nhas_set_freq=1\nhas_get_freq=1\n"
                                        "timeout=1000\nrig_model=3073\ndone\n";

TEST_F(CatProtocol, ReadsAnswerTheValuesAloneInThePlainForm) {
    CatClient client(port);
    ASSERT_TRUE(client.connected());
    expect_exchanges(client, {
                                 {"\\chk_vfo", "1\n"},
                                 {"\\dump_state", kDumpStateReply},
                                 {"\\get_powerstat", "1\n"},
                                 {"\\get_lock_mode", "0\nRPRT 0\n"},
                                 {"v", "VFOA\n"},
                                 {"f VFOA", "14074000\n"},
                                 {"f VFOB", "7074000\n"},
                                 {"f currVFO", "14074000\n"},
                                 {"f", "14074000\n"}, // typed by hand without a token
                                 {"m VFOA", "PKTUSB\n3000\n"},
                                 {"m VFOB", "LSB\n2400\n"},
                                 {"s VFOA", "0\nVFOA\n"},
                                 {"i VFOA", "7074000\n"},
                                 {"x VFOA", "LSB\n2400\n"},
                                 {"t VFOA", "0\n"},
                                 {"l VFOA STRENGTH", "0\n"},
                                 {"l AF", "0.501961\n"},
                                 {"l RF", "1.000000\n"},
                                 {"l SQL", "0.000000\n"},
                                 {"l MICGAIN", "0.200000\n"},
                                 {"l RFPOWER", "0.400000\n"},
                                 {"l COMP", "0.800000\n"},
                                 {"l NR", "0.600000\n"},
                                 {"l PREAMP", "1\n"},
                                 {"l ATT", "20\n"},
                                 {"l AGC", "3\n"},
                                 {"l SWR", "1.500000\n"},
                                 {"l ALC", "0.500000\n"},
                                 {"l RFPOWER_METER", "0.500000\n"},
                                 {"l RFPOWER_METER_WATTS", "50.000000\n"},
                                 {"l COMP_METER", "15.000000\n"},
                                 {"u VFOA NB", "1\n"},
                                 {"u NR", "0\n"},
                                 {"u TUNER", "1\n"},
                                 {"\\get_freq VFOB", "7074000\n"},
                                 {"\\get_mode VFOA", "PKTUSB\n3000\n"},
                                 {"\\get_vfo", "VFOA\n"},
                                 {"\\get_split_vfo VFOA", "0\nVFOA\n"},
                                 {"\\get_ptt VFOA", "0\n"},
                                 {"\\get_level VFOA AF", "0.501961\n"},
                                 {"f VFOA\r", "14074000\n"}, // a client ending its lines in CR LF
                             });
    // Reads are answered from what the panel holds: nothing is asked of the radio.
    EXPECT_TRUE(sent().empty());
}

TEST_F(CatProtocol, ExtendedFormLabelsEveryValueWithItsSeparator) {
    CatClient client(port);
    expect_exchanges(client, {
                                 {"+\\chk_vfo", "ChkVFO: 1\n"},
                                 {"+f VFOA", "get_freq: VFOA\nFrequency: 14074000\nRPRT 0\n"},
                                 {";f", "get_freq:;Frequency: 14074000;RPRT 0\n"},
                                 {"+m VFOA", "get_mode: VFOA\nMode: PKTUSB\nPassband: 3000\nRPRT 0\n"},
                                 {"+s", "get_split_vfo:\nSplit: 0\nTX VFO: VFOA\nRPRT 0\n"},
                                 {"|t", "get_ptt:|PTT: 0|RPRT 0\n"},
                                 {"+v", "get_vfo:\nVFO: VFOA\nRPRT 0\n"},
                                 {",i", "get_split_freq:,TX Frequency: 7074000,RPRT 0\n"},
                                 {"+x", "get_split_mode:\nTX Mode: LSB\nTX Passband: 2400\nRPRT 0\n"},
                                 {"+l STRENGTH", "get_level: STRENGTH\nLevel Value: 0\nRPRT 0\n"},
                                 {"+u NB", "get_func: NB\nFunc Status: 1\nRPRT 0\n"},
                                 {"+\\get_powerstat", "get_powerstat:\nPower Status: 1\nRPRT 0\n"},
                                 {"+\\get_lock_mode", "get_lock_mode:\nLocked: 0\nRPRT 0\n"},
                                 {"+F VFOA 1", "set_freq: VFOA 1\nRPRT -1\n"},
                                 {"+l BOGUS", "get_level: BOGUS\nRPRT -1\n"},
                             });
}

TEST_F(CatProtocol, ErrorsAreOneRprtLineAndKeepTheConnection) {
    CatClient client(port);
    expect_exchanges(client, {
                                 {"\\stream_caps", "RPRT -4\n"}, // probed by newer clients at open
                                 {"+\\stream_caps", "RPRT -4\n"},
                                 {"z", "RPRT -4\n"},
                                 {"foo", "RPRT -4\n"},
                                 {"F VFOA 29999", "RPRT -1\n"},
                                 {"F VFOA 74800001", "RPRT -1\n"},
                                 {"F VFOA abc", "RPRT -1\n"},
                                 {"F VFOA nan", "RPRT -1\n"},
                                 {"F VFOA 1e400", "RPRT -1\n"},
                                 {"F VFOA -7074000", "RPRT -1\n"},
                                 {"F VFOA", "RPRT -1\n"},
                                 {"F VFOA 7074000 7074000", "RPRT -1\n"},
                                 {"M VFOA RTTY 0", "RPRT -1\n"}, // a mode the panel does not hold
                                 {"M VFOA usb 0", "RPRT -1\n"},
                                 {"M VFOA USB x", "RPRT -1\n"},
                                 {"M VFOA USB -2", "RPRT -1\n"},
                                 {"T VFOA 4", "RPRT -1\n"},
                                 {"T VFOA", "RPRT -1\n"},
                                 {"L AF 1.5", "RPRT -1\n"},
                                 {"L AF -0.1", "RPRT -1\n"},
                                 {"L PREAMP 3", "RPRT -1\n"},
                                 {"L ATT 10", "RPRT -1\n"},
                                 {"L AGC 1", "RPRT -1\n"},
                                 {"L STRENGTH 0", "RPRT -1\n"}, // a meter
                                 {"l KEYSPD", "RPRT -4\n"},
                                 {"u COMP", "RPRT -4\n"},
                                 {"U NB 2", "RPRT -1\n"},
                                 {"V VFOC", "RPRT -1\n"},
                                 {"S VFOA 2 VFOB", "RPRT -1\n"},
                                 {"S VFOA 1 VFOZ", "RPRT -1\n"},
                                 {"f VFOA", "14074000\n"},
                             });
    EXPECT_TRUE(sent().empty()); // nothing reached the radio
}

struct SetCase {
    const char* line;
    std::string reply;
    const char* read;
    std::string read_reply;
    std::vector<RadioCommand> commands;
};

TEST_F(CatProtocol, ASetGoesThePanelsWayAndTheNextReadSeesIt) {
    CatClient client(port);
    const std::vector<SetCase> cases = {
        // The resolution probe every digital-mode program makes at open.
        {"F VFOA 14074055.000000", "RPRT 0\n", "f VFOA", "14074055\n", {cmd::SetFrequency{14074055}}},
        {"+F VFOA 14074000",
         "set_freq: VFOA 14074000\nRPRT 0\n",
         "f VFOA",
         "14074000\n",
         {cmd::SetFrequency{14074000}}},
        {"F VFOA 14074000", "RPRT 0\n", "f VFOA", "14074000\n", {}}, // unchanged: nothing sent
        // The other VFO: selected for the change, then the active one again.
        {"F VFOB 7100000",
         "RPRT 0\n",
         "f VFOB",
         "7100000\n",
         {cmd::SelectVfo{1}, cmd::SetFrequency{7100000}, cmd::SelectVfo{0}}},
        {"M VFOA PKTUSB -1", "RPRT 0\n", "m VFOA", "PKTUSB\n3000\n", {}},
        {"M VFOA USB 2400",
         "RPRT 0\n",
         "m VFOA",
         "USB\n2400\n",
         {cmd::SetMode{1, 2}, cmd::SetDataMode{true}, cmd::SetDataMode{false}}},
        {"M VFOA USB-D 0", "RPRT 0\n", "m VFOA", "PKTUSB\n2400\n", {cmd::SetDataMode{true}}},
        {"M VFOA CW 500",
         "RPRT 0\n",
         "m VFOA",
         "CW\n500\n",
         {cmd::SetMode{3, 2}, cmd::SetDataMode{true}, cmd::SetDataMode{false}}},
        {"M VFOA FM 0",
         "RPRT 0\n",
         "m VFOA",
         "FM\n15000\n",
         {cmd::SetMode{5, 2}, cmd::SetDataMode{false}, cmd::SetMode{5, 1}, cmd::SetDataMode{false}}},
        {"S VFOA 1 VFOB", "RPRT 0\n", "s VFOA", "1\nVFOB\n", {cmd::SetSplit{true}}},
        {"I VFOA 7074500",
         "RPRT 0\n",
         "i VFOA",
         "7074500\n",
         {cmd::SelectVfo{1}, cmd::SetFrequency{7074500}, cmd::SelectVfo{0}}},
        {"X VFOA PKTLSB -1",
         "RPRT 0\n",
         "x VFOA",
         "PKTLSB\n2400\n",
         {cmd::SelectVfo{1}, cmd::SetDataMode{true}, cmd::SelectVfo{0}}},
        {"T VFOA 3", "RPRT 0\n", "t VFOA", "1\n", {cmd::SetPtt{true}}},
        {"T VFOA 0", "RPRT 0\n", "t VFOA", "0\n", {cmd::SetPtt{false}}},
        {"L RFPOWER 0.5", "RPRT 0\n", "l RFPOWER", "0.501961\n", {cmd::SetRfPower{128}}},
        {"L VFOA AF 0", "RPRT 0\n", "l AF", "0.000000\n", {cmd::SetAfGain{0}}},
        {"L PREAMP 2", "RPRT 0\n", "l PREAMP", "2\n", {cmd::SetPreamp{2}}},
        {"L ATT 0", "RPRT 0\n", "l ATT", "0\n", {cmd::SetAttenuator{false}}},
        {"L AGC 2", "RPRT 0\n", "l AGC", "2\n", {cmd::SetAgc{1}}},
        {"L NR 1", "RPRT 0\n", "l NR", "1.000000\n", {cmd::SetNrLevel{255}}},
        {"U NB 0", "RPRT 0\n", "u NB", "0\n", {cmd::SetNoiseBlanker{false}}},
        {"U VFOA NR 1", "RPRT 0\n", "u NR", "1\n", {cmd::SetNoiseReduction{true}}},
        {"V VFOB", "RPRT 0\n", "v", "VFOB\n", {cmd::SelectVfo{1}}},
        {"\\set_vfo VFOA", "RPRT 0\n", "\\get_vfo", "VFOA\n", {cmd::SelectVfo{0}}},
    };
    for (const SetCase& c : cases) {
        EXPECT_EQ(client.ask(c.line, lines_in(c.reply)), c.reply) << c.line;
        EXPECT_EQ(client.ask(c.read, lines_in(c.read_reply)), c.read_reply) << c.line << " then " << c.read;
        EXPECT_EQ(sent(), c.commands) << c.line;
    }
    // The panel shows it: the record itself holds what the client set.
    pump->with_app([](AppState& a) {
        EXPECT_EQ(a.frequency_b, 7074500u);
        EXPECT_TRUE(a.split_active);
        EXPECT_EQ(a.rf_power, 128);
        EXPECT_EQ(a.mode, Mode::Fm);
        EXPECT_FALSE(a.transmitting);
    });
    EXPECT_EQ(client.ask("q", 1), "RPRT 0\n");
    EXPECT_TRUE(client.closed_by_server());
}

TEST_F(CatProtocol, WithoutTheRadioEveryCommandThatNeedsItAnswersNotAvailable) {
    pump->with_app([](AppState& a) { a.link.connected = false; });
    pump->settle();
    CatClient client(port);
    expect_exchanges(client, {
                                 {"\\chk_vfo", "1\n"},
                                 {"\\dump_state", kDumpStateReply},
                                 {"\\get_lock_mode", "0\nRPRT 0\n"},
                                 {"\\get_powerstat", "RPRT -11\n"},
                                 {"v", "RPRT -11\n"},
                                 {"f VFOA", "RPRT -11\n"},
                                 {"+f VFOA", "get_freq: VFOA\nRPRT -11\n"},
                                 {"F VFOA 7074000", "RPRT -11\n"},
                                 {"T VFOA 1", "RPRT -11\n"},
                                 {"l STRENGTH", "RPRT -11\n"},
                                 {"\\stream_caps", "RPRT -4\n"},
                             });
    pump->with_app([](AppState& a) {
        EXPECT_FALSE(a.transmitting);
        EXPECT_EQ(a.frequency_a, 14074000u);
    });
    EXPECT_TRUE(sent().empty());
}

TEST(CatArbitration, AnUnkeyInTheSameBatchWinsOverAKey) {
    AppState app;
    auto [sender, receiver] = make_channel<RadioCommand>();
    app.link.command_sender = std::move(sender);
    app.link.connected = true;
    const std::vector<CatRequest> batch = {
        {1, catset::Ptt{true}}, {2, catset::Ptt{false}}, {3, catset::Ptt{true}}};
    EXPECT_EQ(apply_cat_requests(app, batch), (std::vector<int>{kCatRejected, kCatOk, kCatRejected}));
    EXPECT_FALSE(app.transmitting);
    // The transmitter stays unkeyed whatever order the keys came in.
    app.transmitting = true;
    EXPECT_EQ(apply_cat_requests(app, {{2, catset::Ptt{false}}, {1, catset::Ptt{true}}}),
              (std::vector<int>{kCatOk, kCatRejected}));
    EXPECT_FALSE(app.transmitting);
}

TEST(CatValues, MetersAndPassbandsFollowTheRadiosCalibration) {
    const std::vector<std::pair<int, int>> strength = {{0, -54}, {60, -27}, {120, 0}, {241, 60}, {255, 67}};
    for (const auto& [reading, db] : strength) EXPECT_EQ(strength_db(static_cast<std::uint8_t>(reading)), db);
    EXPECT_EQ(passband_hz(Mode::Usb, 1), 3000);
    EXPECT_EQ(passband_hz(Mode::Cw, 3), 250);
    EXPECT_EQ(passband_hz(Mode::Am, 2), 6000);
    EXPECT_EQ(passband_hz(Mode::Fm, 0), 15000); // a filter byte out of range reads as the nearest
}

} // namespace
} // namespace kestrane
