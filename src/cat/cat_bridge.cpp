/*
 * Connects the CAT server to the application state. Each step starts, restarts or stops the server
 * from the port settings, then drains its queued requests. Each request is applied through the
 * same panel actions the operator uses, and the server gets back one result code per answered
 * request plus a fresh rig snapshot. A set aimed at the inactive VFO is made by briefly selecting
 * that VFO and then selecting the active one again. Between steps, publish_cat_state pushes the
 * current snapshot, and stop_cat_server drops the server and its listening and client state.
 */
#include "cat_bridge.h"

#include "gui/app/actions.h"
#include "gui/app/levels.h"
#include "gui/app/receive_controls.h"
#include "gui/app/tx_controls.h"
#include "gui/app/vfo_ops.h"

#include <algorithm>
#include <utility>

namespace kestrane {
namespace {

// Lets std::visit take one lambda per CatSet alternative; the deduction guide below allows
// building it straight from a brace list of lambdas.
template <class... F> struct Overloaded : F... { using F::operator()...; };
template <class... F> Overloaded(F...) -> Overloaded<F...>;

// Any active_vfo other than 0 counts as VFO 1, so the result is always 0 or 1 and can index
// RigSnapshot::vfo directly.
std::uint8_t active_index(const AppState& app) {
    return app.active_vfo == 0 ? 0 : 1;
}

// Runs `change` on VFO `vfo` as the operator would: the panel works on the active
// VFO, so the other one is selected for the change and the active one again after.
template <class F> void on_vfo(AppState& app, std::uint8_t vfo, F change) {
    const std::uint8_t active = active_index(app);
    // When the target is already active, nothing is selected, so no extra VFO switches reach the
    // radio.
    if (vfo == active) {
        change();
        return;
    }
    // Example: with A (0) active, a change for B (1) runs select 1, change, select 0, so A is
    // still active afterwards.
    select_vfo(app, vfo);
    change();
    select_vfo(app, active);
}

// The field must be one listed in kLevelControls, because the find_if result is dereferenced
// without a check against end; every caller in this file passes a listed field.
const LevelControl& level_control(std::uint8_t AppState::*field) {
    return *std::find_if(kLevelControls.begin(), kLevelControls.end(),
                         [&](const LevelControl& c) { return c.level == field; });
}

const SwitchControl& switch_control(bool AppState::*field) {
    return *std::find_if(kSwitches.begin(), kSwitches.end(),
                         [&](const SwitchControl& c) { return c.field == field; });
}

// toggle_switch flips the state, so it is called only when the state differs; repeating the same
// client set is then a no-op.
void set_switch(AppState& app, bool AppState::*field, bool on) {
    if (app.*field != on) toggle_switch(app, switch_control(field));
}

// The seven slider levels always go through set_level. Preamp and AGC are sent only when they
// differ from the current value, and any nonzero attenuator value means on.
void apply_level(AppState& app, const catset::Level& set) {
    switch (set.level) {
    case CatLevel::Af:
        return set_level(app, level_control(&AppState::af_gain), set.value);
    case CatLevel::Rf:
        return set_level(app, level_control(&AppState::rf_gain), set.value);
    case CatLevel::Squelch:
        return set_level(app, level_control(&AppState::squelch), set.value);
    case CatLevel::MicGain:
        return set_level(app, level_control(&AppState::mic_gain), set.value);
    case CatLevel::RfPower:
        return set_level(app, level_control(&AppState::rf_power), set.value);
    case CatLevel::Comp:
        return set_level(app, level_control(&AppState::comp_level), set.value);
    case CatLevel::NrLevel:
        return set_level(app, level_control(&AppState::noise_reduction_level), set.value);
    case CatLevel::Preamp:
        if (app.preamp != set.value) set_preamp(app, set.value);
        return;
    case CatLevel::Agc:
        if (app.agc != set.value) set_agc(app, set.value);
        return;
    case CatLevel::Attenuator:
        return set_switch(app, &AppState::attenuator, set.value != 0);
    }
}

// Each switch goes through set_switch, so a client setting a switch to the state it already has
// sends nothing.
void apply_func(AppState& app, const catset::Func& set) {
    switch (set.func) {
    case CatFunc::NoiseBlanker:
        return set_switch(app, &AppState::noise_blanker, set.on);
    case CatFunc::NoiseReduction:
        return set_switch(app, &AppState::noise_reduction, set.on);
    case CatFunc::Tuner:
        return set_switch(app, &AppState::tuner, set.on);
    }
}

void apply_mode(AppState& app, const catset::ModeSet& set) {
    on_vfo(app, set.vfo, [&] {
        // The mode first: the data flag and the filter apply to the mode the radio is in.
        if (app.mode != set.mode) kestrane::set_mode(app, set.mode);
        if (set.filter && *set.filter != app.filter) set_filter(app, *set.filter);
        // toggle_data_mode flips the flag, so it is called only when the requested flag differs.
        if (app.is_data_mode != set.data) toggle_data_mode(app);
    });
}

// Any set that is not a PTT set yields false.
bool is_ptt(const CatRequest& request, bool on) {
    const auto* ptt = std::get_if<catset::Ptt>(&request.set);
    return ptt && ptt->on == on;
}

} // namespace

// VFO A always goes into slot 0 and B into slot 1, whichever is active; active_index tells clients
// which one that is. Command replies are built from this copy, not from AppState.
RigSnapshot rig_snapshot(const AppState& app) {
    RigSnapshot rig;
    rig.connected = app.link.connected;
    rig.vfo[0] = {app.frequency_a, app.mode_a, app.filter_a, app.is_data_mode_a};
    rig.vfo[1] = {app.frequency_b, app.mode_b, app.filter_b, app.is_data_mode_b};
    rig.active_vfo = active_index(app);
    rig.split = app.split_active;
    rig.transmitting = app.transmitting;
    rig.af_gain = app.af_gain;
    rig.rf_gain = app.rf_gain;
    rig.squelch = app.squelch;
    rig.mic_gain = app.mic_gain;
    rig.rf_power = app.rf_power;
    rig.comp_level = app.comp_level;
    rig.noise_reduction_level = app.noise_reduction_level;
    rig.preamp = app.preamp;
    rig.agc = app.agc;
    rig.attenuator = app.attenuator;
    rig.tuner = app.tuner;
    rig.noise_blanker = app.noise_blanker;
    rig.noise_reduction = app.noise_reduction;
    rig.meter_s = app.meter_s;
    rig.meter_po = app.meter_po;
    rig.meter_swr = app.meter_swr;
    rig.meter_alc = app.meter_alc;
    rig.meter_comp = app.meter_comp;
    return rig;
}

int apply_cat_set(AppState& app, const CatSet& set) {
    // Sets made while disconnected change nothing and answer kCatNotAvailable. Otherwise the
    // answer is kCatOk, even when the set changed nothing.
    if (!app.link.connected) return kCatNotAvailable;
    std::visit(Overloaded{
                   [&](const catset::Frequency& s) {
                       on_vfo(app, s.vfo, [&] { set_frequency(app, static_cast<std::int64_t>(s.hz)); });
                   },
                   [&](const catset::ModeSet& s) { apply_mode(app, s); },
                   [&](const catset::Vfo& s) {
                       if (active_index(app) != s.vfo) select_vfo(app, s.vfo);
                   },
                   [&](const catset::Split& s) {
                       if (app.split_active != s.on) toggle_split(app);
                   },
                   [&](const catset::Ptt& s) {
                       if (app.transmitting != s.on) {
                           toggle_transmit(app);
                       } else if (!s.on) {
                           // A poll answered before the key may have said "off": unkey all the same.
                           mark_user_action(app);
                           // Sends the unkey straight to the radio without touching
                           // app.transmitting, which already reads off.
                           send_if_connected(app, cmd::SetPtt{false});
                       }
                   },
                   [&](const catset::Level& s) { apply_level(app, s); },
                   [&](const catset::Func& s) { apply_func(app, s); },
               },
               set);
    return kCatOk;
}

std::vector<int> apply_cat_requests(AppState& app, const std::vector<CatRequest>& requests) {
    // The whole batch is scanned first, so a key request is refused even when it comes before the
    // unkey: [Ptt on, Ptt off] answers [kCatRejected, kCatOk]. When disconnected, the key request
    // instead falls through to apply_cat_set and gets kCatNotAvailable.
    const bool unkey =
        std::any_of(requests.begin(), requests.end(), [](const CatRequest& r) { return is_ptt(r, false); });
    std::vector<int> codes;
    // Codes stay index-aligned with requests; step_cat_server pairs them by index.
    codes.reserve(requests.size());
    for (const CatRequest& request : requests) {
        if (unkey && is_ptt(request, true) && app.link.connected) {
            codes.push_back(kCatRejected);
            continue;
        }
        codes.push_back(apply_cat_set(app, request.set));
    }
    return codes;
}

bool step_cat_server(AppState& app) {
    CatPort& cat = app.cat;
    // The values before the step are kept so the return value can tell whether anything the panel
    // shows has changed.
    const std::size_t clients_before = cat.clients;
    const std::string error_before = cat.error;

    // Disabling also forgets an earlier start failure, so enabling again retries the same port.
    if (!cat.enabled) {
        cat.server.reset();
        cat.error.clear();
        cat.failed_port.reset();
    } else if (cat.server && cat.server->requested_port() != cat.port) {
        cat.server.reset(); // the port was changed: listen on the new one
    }
    // failed_port keeps a port that failed from being retried on every step. Example: 4532 fails,
    // and nothing more is tried until the port changes to 4533 or the server is disabled and
    // enabled again.
    if (cat.enabled && !cat.server && cat.failed_port != cat.port) {
        CatServerOptions options;
        options.port = static_cast<std::uint16_t>(cat.port);
        options.wake_window = app.redraw;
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
        // complete runs on every step, even with no requests, and hands over the snapshot taken
        // after this step's sets.
        cat.server->complete(rig_snapshot(app), answers);
        cat.clients = cat.server->client_count();
    } else {
        cat.clients = 0;
    }
    // Stores the new listening flag and keeps the old one to compare.
    const bool was_listening = std::exchange(cat.listening, cat.server != nullptr);
    // True when the caller has something new to show: applied requests, a different client count
    // or error text, or a change in listening.
    return changed || cat.clients != clients_before || cat.error != error_before ||
           was_listening != cat.listening;
}

void publish_cat_state(const AppState& app) {
    if (app.cat.server) app.cat.server->publish(rig_snapshot(app));
}

// Unlike disabling, this leaves error and failed_port as they are.
void stop_cat_server(AppState& app) {
    app.cat.server.reset();
    app.cat.listening = false;
    app.cat.clients = 0;
}

} // namespace kestrane
