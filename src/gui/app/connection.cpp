#include "connection.h"

#include "actions.h"
#include "system/serial_port_list.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <thread>
#include <utility>

namespace kestrane {

namespace {

// How long power_off leaves the worker to write the power-off frame.
constexpr auto kPowerOffWait = std::chrono::milliseconds(100);

std::uint8_t mode_code(Mode mode) {
    return static_cast<std::uint8_t>(mode);
}

// Nothing keys the transmitter on its own at connect: not a LOCK left on while
// disconnected, not a Space held then.
void to_receive(AppState& app) {
    app.radio.transmitting = false;
    app.tx_lock = false;
    app.ptt_held_by_space = false;
    app.ptt_commanded_at.reset();
}

std::optional<std::string> open_link(AppState& app) {
    to_receive(app);
    const bool push = app.connect_pushes_settings;
    if (auto error =
            link_connect(app.link, push ? connection_sequence(app) : connection_reads(app), app.redraw))
        return error;
    app.link.connected = true;
    // No change of the operator's is on its way: the radio's first answers are taken in.
    if (!push) app.last_user_action = Clock::now() - kGuardWindow;
    return std::nullopt;
}

void show_link_loss(AppState& app) {
    app.status_line = std::string(kReconnectText) + " (" + app.link_loss->reason + ")";
}

} // namespace

std::vector<RadioCommand> connection_sequence(const AppState& app) {
    return {
        cmd::SelectVfo{0},
        cmd::SetFrequency{app.radio.vfo[0].hz},
        cmd::SetMode{mode_code(app.radio.vfo[0].mode), app.radio.vfo[0].filter},
        cmd::SetDataMode{app.radio.vfo[0].data},
        cmd::SelectVfo{1},
        cmd::SetFrequency{app.radio.vfo[1].hz},
        cmd::SetMode{mode_code(app.radio.vfo[1].mode), app.radio.vfo[1].filter},
        cmd::SetDataMode{app.radio.vfo[1].data},
        cmd::SelectVfo{static_cast<std::uint8_t>(app.radio.active_vfo == 0 ? 0 : 1)},
        cmd::SetSplit{app.radio.split},
        cmd::SetAfGain{app.radio.af_gain},
        cmd::SetRfGain{app.radio.rf_gain},
        cmd::SetSquelch{app.radio.squelch},
        cmd::SetMicGain{app.radio.mic_gain},
        cmd::SetRfPower{app.radio.rf_power},
        cmd::SetCompLevel{app.radio.comp_level},
        cmd::SetMonitorLevel{app.radio.monitor_level},
        cmd::SetPreamp{app.radio.preamp},
        cmd::SetAttenuator{app.radio.attenuator},
        cmd::SetAgc{app.radio.agc},
        cmd::SetTuner{app.radio.tuner},
        cmd::SetNoiseBlanker{app.radio.noise_blanker},
        cmd::SetNoiseReduction{app.radio.noise_reduction},
        cmd::SetNbLevel{app.radio.noise_blanker_level},
        cmd::SetNrLevel{app.radio.noise_reduction_level},
        cmd::SetScope{app.scope.enabled},
        cmd::SetUsbAfLevel{app.radio.usb_rx_level},
        cmd::SetUsbModLevel{app.radio.usb_tx_level},
        cmd::SetPtt{app.radio.transmitting},
    };
}

std::vector<RadioCommand> connection_reads(const AppState& app) {
    return {cmd::ReadState{}, cmd::SetScope{app.scope.enabled}};
}

std::optional<std::string> connect(AppState& app) {
    // A second worker on the same record would be orphaned with the port held open.
    if (app.link.connected) {
        app.show_comm_window = false;
        return std::nullopt;
    }
    if (auto error = open_link(app)) return error;
    app.link_loss.reset();
    app.show_comm_window = false;
    return std::nullopt;
}

void disconnect(AppState& app) {
    link_disconnect(app.link);
    // The worker unkeys on its way out: the record must not claim the transmitter
    // is keyed, or the next connection would key it again.
    to_receive(app);
    app.link_loss.reset();
    app.power_off_asked = false;
}

void lose_link(AppState& app, const std::string& reason) {
    disconnect(app);
    for (std::uint8_t* meter : {&app.radio.meter_s, &app.radio.meter_po, &app.radio.meter_swr, &app.radio.meter_alc, &app.radio.meter_comp})
        *meter = 0;
    app.link_loss = LinkLoss{one_line(reason), Clock::now() + kReconnectPeriod};
    show_link_loss(app);
}

void end_link_loss(AppState& app) {
    app.link_loss.reset();
    app.status_line = kReconnectedText;
}

bool retry_link(AppState& app, Clock::time_point now) {
    if (!until_retry(app, now) || now < app.link_loss->next_attempt) return false;
    app.link_loss->next_attempt = now + kReconnectPeriod;
    if (auto error = open_link(app)) {
        app.link_loss->reason = one_line(*error);
        show_link_loss(app);
    }
    return true;
}

std::optional<Clock::duration> until_retry(const AppState& app, Clock::time_point now) {
    // While a new link is open its worker tells: the radio answers, or the link is lost again.
    if (!app.link_loss || app.link.connected) return std::nullopt;
    return std::max(Clock::duration::zero(), app.link_loss->next_attempt - now);
}

bool link_held(const AppState& app) {
    return app.link.connected || app.link_loss.has_value();
}

bool disconnect_and_wait(AppState& app, Clock::duration limit) {
    // The worker holds the only sender of the event channel: once it has ended,
    // the receiver reads "closed", and everything it had queued has been written.
    std::optional<Receiver<RadioEvent>> events = std::move(app.link.event_receiver);
    app.link.event_receiver.reset();
    disconnect(app);
    if (!events) return true;
    const auto deadline = Clock::now() + limit;
    for (;;) {
        const auto status = events->try_recv().status;
        if (status == RecvStatus::Closed) return true;
        if (status == RecvStatus::Value) continue;
        if (Clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

std::optional<std::string> power_on(AppState& app) {
    if (auto error = connect(app)) return error;
    link_send(app.link, cmd::SetPower{true});
    return std::nullopt;
}

void power_off(AppState& app) {
    if (!app.link.connected) return;
    link_send(app.link, cmd::SetPower{false});
    std::this_thread::sleep_for(kPowerOffWait);
    disconnect(app);
}

void ask_power_off(AppState& app) {
    app.power_off_asked = app.link.connected;
}

void answer_power_off(AppState& app, bool switch_off) {
    const bool asked = std::exchange(app.power_off_asked, false);
    if (asked && switch_off) power_off(app);
}

void refresh_ports(AppState& app) {
    if (auto ports = list_serial_ports()) app.link.available_ports = std::move(*ports);
}

std::string one_line(std::string text) {
    std::replace_if(
        text.begin(), text.end(), [](char c) { return c == '\n' || c == '\r'; }, ' ');
    return text;
}

namespace {

// On standard error and in the window's status line.
void report_failure(AppState& app, const std::string& error) {
    app.status_line = one_line(error);
    std::fprintf(stderr, "%s\n", app.status_line.c_str());
}

} // namespace

void connect_from_button(AppState& app) {
    if (auto error = connect(app)) report_failure(app, *error);
}

void power_on_from_button(AppState& app) {
    if (auto error = power_on(app)) report_failure(app, *error);
}

} // namespace kestrane
