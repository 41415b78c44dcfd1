// The protocol through a real socket on 127.0.0.1: every command's exact reply
// bytes, plain and extended, the errors, the VFO tokens, the data modes, and the
// sets, each followed by a read and checked against the commands queued for the radio.
#include "cat/cat_protocol.h"
#include "cat/cat_values.h"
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

// Exactly the modes `M` accepts (AM, CW, USB, LSB, FM and their data forms); each
// filter family's three widths, its normal one first, data SSB with its own.
constexpr const char* kDumpStateReply = "1\n3073\n0\n"
                                        "30000.000000 74800000.000000 0x401c2f -1 -1 0x3 0x1\n"
                                        "0 0 0 0 0 0 0\n"
                                        "1800000.000000 54000000.000000 0x401c2f 2000 100000 0x3 0x1\n"
                                        "0 0 0 0 0 0 0\n"
                                        "0x401c2f 1\n0 0\n"
                                        "0xc 2400\n0xc 3000\n0xc 1800\n"
                                        "0xc00 1200\n0xc00 500\n0xc00 250\n"
                                        "0x2 500\n0x2 1200\n0x2 250\n"
                                        "0x400001 6000\n0x400001 9000\n0x400001 3000\n"
                                        "0x1020 15000\n0x1020 10000\n0x1020 7000\n"
                                        "0 0\n"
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
                                 {"m VFOA", "PKTUSB\n1200\n"},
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
                                 {"\\get_mode VFOA", "PKTUSB\n1200\n"},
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
                                 {"+m VFOA", "get_mode: VFOA\nMode: PKTUSB\nPassband: 1200\nRPRT 0\n"},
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

// A web page's request (a browser is a client of 127.0.0.1 too), or anything else
// that is not a rigctld client: closed at once, unanswered, and nothing of what it
// sent (the lines after it in the same packet included) reaches the radio.
TEST_F(CatProtocol, ForeignConnectionsAreClosedAndNothingOfThemIsApplied) {
    const std::string body = "F 7100000\nL RFPOWER 1\nT 1\n";
    struct Case {
        const char* name;
        const char* known; // a command asked and answered first, if any
        std::string first; // then sent together with the body
    };
    const Case cases[] = {
        {"an HTTP request", nullptr,
         "POST / HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: text/plain\r\n\r\n"},
        {"a bare request line", nullptr, "GET / HTTP/1.0\n"},
        {"a header first", nullptr, "Origin: http://example.org\n"},
        {"an unknown command before any known one", nullptr, "foo\n"},
        {"an unknown short command first", nullptr, "z\n"},
        {"bytes that are no text", nullptr, std::string("\x16\x03\x01\x02\x00\n", 6)},
        {"a header after a known command", "f VFOA", "User-Agent: Mozilla/5.0\n"},
        {"a request line after a known command", "\\chk_vfo", "GET / HTTP/1.1\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CatClient client(port);
        ASSERT_TRUE(client.connected());
        if (c.known) {
            EXPECT_EQ(lines_in(client.ask(c.known, 1)), 1);
        }
        ASSERT_TRUE(client.send_raw(c.first + body));
        EXPECT_TRUE(client.closed_by_server());
        EXPECT_EQ(client.unread(), "");
        pump->settle();
        EXPECT_TRUE(sent().empty());
    }
    pump->with_app([](AppState& a) {
        EXPECT_EQ(a.radio.active().hz, 14074000u);
        EXPECT_FALSE(a.radio.transmitting);
        EXPECT_EQ(a.radio.rf_power, 102);
    });
    // Once a known command came, an unknown one is only answered as such.
    CatClient client(port);
    EXPECT_EQ(client.ask("\\chk_vfo", 1), "1\n");
    EXPECT_EQ(client.ask("foo", 1), "RPRT -4\n");
    EXPECT_EQ(client.ask("f VFOA", 1), "14074000\n");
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
    // Every set sends its command, even when the panel believes the radio holds the
    // value: the radio's front panel may have changed it since.
    const std::vector<SetCase> cases = {
        // The resolution probe every digital-mode program makes at open.
        {"F VFOA 14074055.000000", "RPRT 0\n", "f VFOA", "14074055\n", {cmd::SetFrequency{14074055}}},
        {"+F VFOA 14074000",
         "set_freq: VFOA 14074000\nRPRT 0\n",
         "f VFOA",
         "14074000\n",
         {cmd::SetFrequency{14074000}}},
        {"F VFOA 14074000", "RPRT 0\n", "f VFOA", "14074000\n", {cmd::SetFrequency{14074000}}},
        // The other VFO: set with the radio's commands for it, nothing selected.
        {"F VFOB 7100000", "RPRT 0\n", "f VFOB", "7100000\n", {cmd::SetOtherFrequency{7100000}}},
        {"M VFOA PKTUSB -1",
         "RPRT 0\n",
         "m VFOA",
         "PKTUSB\n1200\n",
         {cmd::SetMode{1, 1}, cmd::SetDataMode{true}}},
        {"M VFOA USB 2400",
         "RPRT 0\n",
         "m VFOA",
         "USB\n2400\n",
         {cmd::SetMode{1, 2}, cmd::SetDataMode{false}}},
        {"M VFOA USB-D 0",
         "RPRT 0\n",
         "m VFOA",
         "PKTUSB\n1200\n",
         {cmd::SetMode{1, 1}, cmd::SetDataMode{true}}},
        // Data SSB has filters of its own: 2400 Hz is nearest its 1.2 kHz FIL1.
        {"M VFOA PKTUSB 2400",
         "RPRT 0\n",
         "m VFOA",
         "PKTUSB\n1200\n",
         {cmd::SetMode{1, 1}, cmd::SetDataMode{true}}},
        {"M VFOA PKTUSB 500",
         "RPRT 0\n",
         "m VFOA",
         "PKTUSB\n500\n",
         {cmd::SetMode{1, 2}, cmd::SetDataMode{true}}},
        {"M VFOA CW 500", "RPRT 0\n", "m VFOA", "CW\n500\n", {cmd::SetMode{3, 2}, cmd::SetDataMode{false}}},
        {"M VFOA FM 0", "RPRT 0\n", "m VFOA", "FM\n15000\n", {cmd::SetMode{5, 1}, cmd::SetDataMode{false}}},
        {"S VFOA 1 VFOB", "RPRT 0\n", "s VFOA", "1\nVFOB\n", {cmd::SetSplit{true}}},
        {"S VFOA 1 VFOB", "RPRT 0\n", "s VFOA", "1\nVFOB\n", {cmd::SetSplit{true}}},
        {"I VFOA 7074500", "RPRT 0\n", "i VFOA", "7074500\n", {cmd::SetOtherFrequency{7074500}}},
        {"X VFOA PKTLSB -1", "RPRT 0\n", "x VFOA", "PKTLSB\n500\n", {cmd::SetOtherMode{0, true, 2}}},
        {"T VFOA 3", "RPRT 0\n", "t VFOA", "1\n", {cmd::SetPtt{true}}},
        // Keyed: the S-meter reads nothing, and the selection (the transmit VFO) stays.
        {nullptr, "", "l STRENGTH", "-54\n", {}},
        {"V VFOB", "RPRT -9\n", "v", "VFOA\n", {}},
        {"T VFOA 0", "RPRT 0\n", "t VFOA", "0\n", {cmd::SetPtt{false}}},
        {"T VFOA 0", "RPRT 0\n", "t VFOA", "0\n", {cmd::SetPtt{false}}},
        // Between two of the radio's steps, cut down to the lower one.
        {"L RFPOWER 0.5", "RPRT 0\n", "l RFPOWER", "0.498039\n", {cmd::SetRfPower{127}}},
        {"L VFOA AF 0", "RPRT 0\n", "l AF", "0.000000\n", {cmd::SetAfGain{0}}},
        {"L VFOA AF 0", "RPRT 0\n", "l AF", "0.000000\n", {cmd::SetAfGain{0}}},
        {"L PREAMP 2", "RPRT 0\n", "l PREAMP", "2\n", {cmd::SetPreamp{2}}},
        {"L ATT 0", "RPRT 0\n", "l ATT", "0\n", {cmd::SetAttenuator{false}}},
        {"L ATT 0", "RPRT 0\n", "l ATT", "0\n", {cmd::SetAttenuator{false}}},
        {"L AGC 2", "RPRT 0\n", "l AGC", "2\n", {cmd::SetAgc{1}}},
        {"L NR 1", "RPRT 0\n", "l NR", "1.000000\n", {cmd::SetNrLevel{255}}},
        {"U NB 0", "RPRT 0\n", "u NB", "0\n", {cmd::SetNoiseBlanker{false}}},
        {"U VFOA NR 1", "RPRT 0\n", "u NR", "1\n", {cmd::SetNoiseReduction{true}}},
        {"U VFOA NR 1", "RPRT 0\n", "u NR", "1\n", {cmd::SetNoiseReduction{true}}},
        {"V VFOB", "RPRT 0\n", "v", "VFOB\n", {cmd::SelectVfo{1}}},
        {"V VFOB", "RPRT 0\n", "v", "VFOB\n", {cmd::SelectVfo{1}}},
        {"\\set_vfo VFOA", "RPRT 0\n", "\\get_vfo", "VFOA\n", {cmd::SelectVfo{0}}},
    };
    for (const SetCase& c : cases) {
        if (c.line) {
            EXPECT_EQ(client.ask(c.line, lines_in(c.reply)), c.reply) << c.line;
        }
        EXPECT_EQ(client.ask(c.read, lines_in(c.read_reply)), c.read_reply)
            << (c.line ? c.line : "") << " then " << c.read;
        EXPECT_EQ(sent(), c.commands) << (c.line ? c.line : c.read);
    }
    // The panel shows it: the record itself holds what the client set.
    pump->with_app([](AppState& a) {
        EXPECT_EQ(a.radio.vfo[1].hz, 7074500u);
        EXPECT_TRUE(a.radio.split);
        EXPECT_EQ(a.radio.rf_power, 127);
        EXPECT_EQ(a.radio.active().mode, Mode::Fm);
        EXPECT_FALSE(a.radio.transmitting);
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
        EXPECT_FALSE(a.radio.transmitting);
        EXPECT_EQ(a.radio.vfo[0].hz, 14074000u);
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
    EXPECT_FALSE(app.radio.transmitting);
    // The transmitter stays unkeyed whatever order the keys came in.
    app.radio.transmitting = true;
    EXPECT_EQ(apply_cat_requests(app, {{2, catset::Ptt{false}}, {1, catset::Ptt{true}}}),
              (std::vector<int>{kCatOk, kCatRejected}));
    EXPECT_FALSE(app.radio.transmitting);
    // A key read before an unkey the server sent straight to the worker, taken by
    // the window after it: refused, in a batch of its own.
    const std::uint64_t seen = app.link.unkey_line->unkeys();
    app.link.unkey_line->unkey();
    EXPECT_EQ(apply_cat_requests(app, {{1, catset::Ptt{true}, seen}}), (std::vector<int>{kCatRejected}));
    EXPECT_FALSE(app.radio.transmitting);
    EXPECT_EQ(apply_cat_requests(app, {{1, catset::Ptt{true}, seen + 1}}), (std::vector<int>{kCatOk}));
    EXPECT_TRUE(app.radio.transmitting);
}

// Keyed: a client's set that would swap the VFO or change the mode on the air is
// refused, with the panel's text; a frequency still goes through, as the radio tunes
// while transmitting, and so does whatever changes nothing on the air.
TEST(CatArbitration, WhileTransmittingNothingSwapsTheVfoOrChangesTheMode) {
    const struct {
        const char* name;
        CatSet set;
        bool split;
        int code;
        std::vector<RadioCommand> sent;
    } cases[] = {
        {"V VFOB", catset::Vfo{1}, false, kCatRejected, {}},
        {"S 1 VFOB", catset::Split{true}, false, kCatRejected, {}},
        {"M VFOA CW", catset::ModeSet{0, Mode::Cw, false, std::nullopt}, false, kCatRejected, {}},
        {"M VFOB CW in split", catset::ModeSet{1, Mode::Cw, false, std::nullopt}, true, kCatRejected, {}},
        {"M VFOB CW",
         catset::ModeSet{1, Mode::Cw, false, std::nullopt},
         false,
         kCatOk,
         {cmd::SetOtherMode{static_cast<std::uint8_t>(Mode::Cw), false, 1}}},
        {"F VFOA", catset::Frequency{0, 14075000}, false, kCatOk, {cmd::SetFrequency{14075000}}},
        {"F VFOB in split", catset::Frequency{1, 14080000}, true, kCatOk, {cmd::SetOtherFrequency{14080000}}},
        {"T 0", catset::Ptt{false}, false, kCatOk, {cmd::SetPtt{false}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AppState app;
        auto [sender, receiver] = make_channel<RadioCommand>();
        app.link.command_sender = std::move(sender);
        app.link.connected = true;
        app.radio.transmitting = true;
        app.radio.split = c.split;
        EXPECT_EQ(apply_cat_set(app, c.set), c.code);
        std::vector<RadioCommand> sent;
        for (auto r = receiver.try_recv(); r.status == RecvStatus::Value; r = receiver.try_recv())
            sent.push_back(*r.value);
        EXPECT_EQ(sent, c.sent);
        EXPECT_EQ(app.status_line == kRefusedOnAirText, c.code == kCatRejected);
    }
}

TEST(CatValues, MetersPassbandsAndLevelsFollowTheRadio) {
    const std::vector<std::pair<int, int>> strength = {{0, -54}, {60, -27}, {120, 0}, {241, 60}, {255, 67}};
    for (const auto& [reading, db] : strength)
        EXPECT_EQ(cat::strength_db(static_cast<std::uint8_t>(reading)), db);
    struct Passband {
        Mode mode;
        bool data;
        std::uint8_t filter;
        int hz;
    };
    // The data flag picks data SSB's own filters; CW, AM and FM have none of their own.
    const Passband passbands[] = {
        {Mode::Usb, false, 1, 3000},
        {Mode::Usb, true, 1, 1200},
        {Mode::Lsb, true, 3, 250},
        {Mode::Cw, true, 2, 500},
        {Mode::Am, true, 1, 9000},
        {Mode::Fm, false, 0, 15000}, // a filter byte out of range reads as the nearest
    };
    for (const Passband& p : passbands) EXPECT_EQ(cat::passband_hz(p.mode, p.data, p.filter), p.hz);
    // As rigctld on the same radio: a fraction between two steps is cut down to the lower one.
    const std::pair<double, int> fractions[] = {{0.0, 0},        {0.2, 51},    {0.5, 127}, {0.498039, 126},
                                                {0.501961, 128}, {0.999, 254}, {1.0, 255}};
    for (const auto& [fraction, level] : fractions)
        EXPECT_EQ(cat::fraction_level(fraction), level) << fraction;
    EXPECT_EQ(cat::fraction_level(1.0001), std::nullopt);
}

} // namespace
} // namespace kestrane
