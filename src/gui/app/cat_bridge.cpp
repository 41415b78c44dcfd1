#include "cat_bridge.h"

#include "gui/app/actions.h"
#include "gui/app/eibi_lists.h"
#include "gui/app/level_controls.h"
#include "gui/app/receive_controls.h"
#include "gui/app/tx_controls.h"
#include "gui/app/vfo_ops.h"

#include <algorithm>
#include <utility>

namespace kestrane {
namespace {

template <class... F> struct Overloaded : F... { using F::operator()...; };
template <class... F> Overloaded(F...) -> Overloaded<F...>;

// A client's set always reaches the radio, even when the panel believes the
// radio holds the value already: that belief may be stale (changed on the
// radio's front panel, not read back yet, or never readable at all).

// The VFO not selected is set with the radio's own commands for it (25, 26),
// so nothing swaps on the air, least of all while transmitting split.
void set_frequency_of(AppState& app, std::uint8_t vfo, std::uint64_t hz) {
    mark_user_action(app);
    app.radio.vfo[vfo == 0 ? 0 : 1].hz = hz;
    if (vfo != app.radio.active_index()) {
        send_if_connected(app, cmd::SetOtherFrequency{hz});
        return;
    }
    send_if_connected(app, cmd::SetFrequency{hz});
    refresh_eibi_lists(app);
}

void set_mode_of(AppState& app, const catset::ModeSet& set) {
    mark_user_action(app);
    Vfo& vfo = app.radio.vfo[set.vfo == 0 ? 0 : 1];
    vfo.mode = set.mode;
    if (set.filter) vfo.filter = *set.filter;
    vfo.data = set.data;
    if (set.vfo != app.radio.active_index()) {
        send_if_connected(app, cmd::SetOtherMode{static_cast<std::uint8_t>(vfo.mode), vfo.data, vfo.filter});
        return;
    }
    // The mode first: the data flag applies to the mode the radio is in.
    send_if_connected(app, cmd::SetMode{static_cast<std::uint8_t>(vfo.mode), vfo.filter});
    send_if_connected(app, cmd::SetDataMode{vfo.data});
}

const LevelControl& level_control(std::uint8_t RadioState::*field) {
    return *std::find_if(kLevelControls.begin(), kLevelControls.end(),
                         [&](const LevelControl& c) { return c.level == field; });
}

const SwitchControl& switch_control(bool RadioState::*field) {
    return *std::find_if(kSwitches.begin(), kSwitches.end(),
                         [&](const SwitchControl& c) { return c.field == field; });
}

void set_switch(AppState& app, bool RadioState::*field, bool on) {
    set_switch(app, switch_control(field), on);
}

void set_level_to(AppState& app, std::uint8_t RadioState::*field, std::uint8_t value) {
    const LevelControl& control = level_control(field);
    app.radio.*field = value;
    level_changed(app, control);
}

void apply_level(AppState& app, const catset::Level& set) {
    switch (set.level) {
    case CatLevel::Af:
        return set_level_to(app, &RadioState::af_gain, set.value);
    case CatLevel::Rf:
        return set_level_to(app, &RadioState::rf_gain, set.value);
    case CatLevel::Squelch:
        return set_level_to(app, &RadioState::squelch, set.value);
    case CatLevel::MicGain:
        return set_level_to(app, &RadioState::mic_gain, set.value);
    case CatLevel::RfPower:
        return set_level_to(app, &RadioState::rf_power, set.value);
    case CatLevel::Comp:
        return set_level_to(app, &RadioState::comp_level, set.value);
    case CatLevel::NrLevel:
        return set_level_to(app, &RadioState::noise_reduction_level, set.value);
    case CatLevel::Preamp:
        return set_preamp(app, set.value);
    case CatLevel::Agc:
        return set_agc(app, set.value);
    case CatLevel::Attenuator:
        return set_switch(app, &RadioState::attenuator, set.value != 0);
    }
}

void apply_func(AppState& app, const catset::Func& set) {
    switch (set.func) {
    case CatFunc::NoiseBlanker:
        return set_switch(app, &RadioState::noise_blanker, set.on);
    case CatFunc::NoiseReduction:
        return set_switch(app, &RadioState::noise_reduction, set.on);
    case CatFunc::Tuner:
        return set_switch(app, &RadioState::tuner, set.on);
    }
}

// The sets that would swap the VFO or change the mode on the air. A frequency may
// move while transmitting, as the panel's wheel does.
bool moves_on_the_air(const AppState& app, const CatSet& set) {
    if (std::holds_alternative<catset::Vfo>(set) || std::holds_alternative<catset::Split>(set)) return true;
    const auto* mode = std::get_if<catset::ModeSet>(&set);
    // In split the other VFO's mode is the one transmitted.
    return mode && (mode->vfo == app.radio.active_index() || app.radio.split);
}

bool is_ptt(const CatRequest& request, bool on) {
    const auto* ptt = std::get_if<catset::Ptt>(&request.set);
    return ptt && ptt->on == on;
}

// Unkey first, then stop: the sets still queued go with their connections, and
// a transmitter keyed by any of them is unkeyed.
void stop_server(AppState& app) {
    CatPort& cat = app.cat;
    if (!cat.server) return;
    cat.server->stop();
    const std::vector<CatRequest> left = cat.server->take_requests();
    if (std::any_of(left.begin(), left.end(), [](const CatRequest& r) { return is_ptt(r, false); }))
        apply_cat_set(app, catset::Ptt{false});
    cat.server.reset();
}

// The server's thread ended on its own: its keyers are unkeyed, the operator told,
// and it is not restarted on the same port until the operator asks.
void end_failed_server(AppState& app) {
    CatPort& cat = app.cat;
    if (!cat.server) return;
    const std::optional<std::string> failure = cat.server->failure();
    if (!failure) return;
    stop_server(app);
    cat.error = "Erreur du serveur CAT : " + *failure;
    cat.failed_port = cat.port;
    app.status_line = cat.error;
}

} // namespace

RigSnapshot rig_snapshot(const AppState& app) {
    RigSnapshot rig{app.radio};
    rig.connected = app.link.connected;
    return rig;
}

int apply_cat_set(AppState& app, const CatSet& set) {
    if (!app.link.connected) return kCatNotAvailable;
    if (moves_on_the_air(app, set) && refuse_while_transmitting(app)) return kCatRejected;
    std::visit(Overloaded{
                   [&](const catset::Frequency& s) { set_frequency_of(app, s.vfo, s.hz); },
                   [&](const catset::ModeSet& s) { set_mode_of(app, s); },
                   [&](const catset::Vfo& s) { select_vfo(app, s.vfo); },
                   [&](const catset::Split& s) { set_split(app, s.on); },
                   [&](const catset::Ptt& s) { set_transmit(app, s.on); },
                   [&](const catset::Level& s) { apply_level(app, s); },
                   [&](const catset::Func& s) { apply_func(app, s); },
               },
               set);
    return kCatOk;
}

std::vector<int> apply_cat_requests(AppState& app, const std::vector<CatRequest>& requests) {
    const bool unkey =
        std::any_of(requests.begin(), requests.end(), [](const CatRequest& r) { return is_ptt(r, false); });
    std::vector<int> codes;
    codes.reserve(requests.size());
    for (const CatRequest& request : requests) {
        // An unkey sent to the worker after this key was read has already gone out.
        const bool stale = request.unkeys_before && *request.unkeys_before != app.link.unkey_line->unkeys();
        if ((unkey || stale) && is_ptt(request, true) && app.link.connected) {
            codes.push_back(kCatRejected);
            continue;
        }
        codes.push_back(apply_cat_set(app, request.set));
    }
    return codes;
}

bool step_cat_server(AppState& app) {
    CatPort& cat = app.cat;
    const std::size_t clients_before = cat.clients;
    const std::string error_before = cat.error;

    end_failed_server(app);
    if (!cat.enabled) {
        stop_server(app);
        cat.error.clear();
        cat.failed_port.reset();
    } else if (cat.server && cat.server->requested_port() != cat.port) {
        stop_server(app); // the port was changed: listen on the new one
    }
    if (cat.enabled && !cat.server && cat.failed_port != cat.port) {
        CatServerOptions options;
        options.port = static_cast<std::uint16_t>(cat.port);
        options.wake_window = app.redraw;
        options.unkey_line = app.link.unkey_line;
        auto started = CatServer::start(std::move(options));
        if (auto* server = std::get_if<std::unique_ptr<CatServer>>(&started)) {
            cat.server = std::move(*server);
            cat.error.clear();
            cat.failed_port.reset();
        } else {
            cat.error = std::get<std::string>(started);
            cat.failed_port = cat.port;
        }
    }

    bool changed = false;
    if (cat.server) {
        const std::vector<CatRequest> requests = cat.server->take_requests();
        std::vector<CatAnswer> answers;
        if (!requests.empty()) {
            const std::vector<int> codes = apply_cat_requests(app, requests);
            for (std::size_t i = 0; i < requests.size(); ++i)
                if (requests[i].client != 0) answers.push_back({requests[i].client, codes[i]});
            changed = true;
        }
        cat.server->complete(rig_snapshot(app), answers);
        cat.clients = cat.server->client_count();
    } else {
        cat.clients = 0;
    }
    const bool was_listening = std::exchange(cat.listening, cat.server != nullptr);
    return changed || cat.clients != clients_before || cat.error != error_before ||
           was_listening != cat.listening;
}

void publish_cat_state(const AppState& app) {
    if (app.cat.server) app.cat.server->publish(rig_snapshot(app));
}

void stop_cat_server(AppState& app) {
    stop_server(app);
    app.cat.listening = false;
    app.cat.clients = 0;
}

} // namespace kestrane
