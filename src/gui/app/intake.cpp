#include "intake.h"

#include "actions.h"
#include "connection.h"
#include "csv_actions.h"
#include "eibi_download.h"
#include "level_controls.h"
#include "radio/civ_opcodes.h"
#include "scope/waterfall.h"
#include "store_value.h"
#include "vfo_reports.h"

#include <utility>

namespace kestrane {
namespace {

template <class... F> struct Overloaded : F... { using F::operator()...; };
template <class... F> Overloaded(F...) -> Overloaded<F...>;

// Each meter the radio reports, and the field that shows it.
struct MeterField {
    std::uint8_t id;
    std::uint8_t RadioState::*field;
};
constexpr MeterField kMeterFields[] = {
    {radio::op::meter::kS, &RadioState::meter_s},       {radio::op::meter::kPo, &RadioState::meter_po},
    {radio::op::meter::kSwr, &RadioState::meter_swr},   {radio::op::meter::kAlc, &RadioState::meter_alc},
    {radio::op::meter::kComp, &RadioState::meter_comp},
};

bool apply_meter(AppState& app, const ev::Meter& meter) {
    for (const MeterField& m : kMeterFields)
        if (m.id == meter.id) return store(app.radio.*m.field, meter.value);
    return false;
}

// A level reply goes to the field of the slider that sets the same level.
template <class Reply> bool apply_level(AppState& app, const Reply& reply) {
    constexpr std::size_t slot = civ::level_reply_slot<Reply>();
    static_assert(slot < civ::kLevelCommands.size(), "an event that is no level has no handler");
    for (const LevelControl& control : kLevelControls)
        if (control.command == civ::kLevelCommands[slot].command)
            return store(app.radio.*control.level, reply.level);
    return false;
}

// A report against the panel's last PTT command, this soon after it, answers a poll
// written before the command: "receiving" would show the transmitter off while it is
// on the air, and "transmitting" after an unkey would show it keyed and make the next
// Space press do nothing.
bool apply_transmitting(AppState& app, bool on, Clock::time_point now) {
    if (on != app.radio.transmitting && app.ptt_commanded_at && now - *app.ptt_commanded_at < kGuardWindow)
        return false;
    return store(app.radio.transmitting, on);
}

// The line's axis is the radio's own span or fixed range: in centre mode it also
// becomes the stored span. Just after the operator chose a span, the sweeps already
// under way still show the old one.
void apply_sweep_axis(ScopeState& scope, const std::optional<ScopeAxis>& axis, Clock::time_point now) {
    if (scope.span_chosen_at && now - *scope.span_chosen_at < kGuardWindow) return;
    scope.axis = axis;
    if (axis && axis->mode == ScopeMode::Centre && axis->second_hz <= UINT32_MAX / 2)
        scope.span = static_cast<std::uint32_t>(axis->second_hz * 2);
}

bool apply_spectrum_line(AppState& app, const ev::SpectrumLine& line, Clock::time_point now) {
    if (line.points.empty()) return false;
    apply_sweep_axis(app.scope, line.axis, now);
    push_line(app.scope, line.points);
    return true;
}

// Reports of settings the operator may just have changed; dropped inside the guard window.
bool is_guarded(const RadioEvent& event) {
    return !std::holds_alternative<ev::Meter>(event) && !std::holds_alternative<ev::Transmitting>(event) &&
           !std::holds_alternative<ev::SpectrumLine>(event) && !std::holds_alternative<ev::LinkLost>(event);
}

} // namespace

bool apply_event(AppState& app, const RadioEvent& event, Clock::time_point now) {
    if (is_guarded(event) && now - app.last_user_action < kGuardWindow) return false;

    return std::visit(Overloaded{
                          [&](const ev::Frequency& e) { return adopt_frequency(app, e.hz); },
                          [&](const ev::ModeInfo& e) { return adopt_mode(app, e); },
                          [&](const ev::ActiveVfo& e) { return adopt_active_vfo(app, e.vfo); },
                          [&](const ev::OtherFrequency& e) { return adopt_other_frequency(app, e.hz); },
                          [&](const ev::OtherMode& e) { return adopt_other_mode(app, e); },
                          [&](const ev::Split& e) { return store(app.radio.split, e.on); },
                          [&](const ev::Meter& e) { return apply_meter(app, e); },
                          [&](const ev::Transmitting& e) { return apply_transmitting(app, e.on, now); },
                          [&](const ev::Preamp& e) { return store(app.radio.preamp, e.value); },
                          [&](const ev::Agc& e) { return store(app.radio.agc, e.value); },
                          [&](const ev::Attenuator& e) { return store(app.radio.attenuator, e.on); },
                          [&](const ev::Tuner& e) { return store(app.radio.tuner, e.on); },
                          [&](const ev::NoiseBlanker& e) { return store(app.radio.noise_blanker, e.on); },
                          [&](const ev::NoiseReduction& e) { return store(app.radio.noise_reduction, e.on); },
                          [&](const ev::SpectrumLine& e) { return apply_spectrum_line(app, e, now); },
                          // The eleven levels, through the level table.
                          [&](const auto& level) { return apply_level(app, level); },
                          // Handled by take_in once the channel is drained.
                          [&](const ev::LinkLost&) { return false; },
                      },
                      event);
}

Intake take_in(AppState& app) {
    Intake intake;

    if (app.eibi_status_receiver) {
        auto status = app.eibi_status_receiver->try_recv();
        if (status.status == RecvStatus::Value) {
            intake.changed |= store(app.status_line, std::move(*status.value));
            // Wake-ups that came together woke the loop once: look again for the next text.
            request_redraw(app);
        }
    }
    // The download's progress bar and spinner.
    if (app.eibi_job && app.eibi_job->news.exchange(false)) intake.changed = true;
    // A table import off the window thread: its progress, then its outcome.
    if (take_csv_import_outcome(app)) intake.changed = true;
    // A new schedule: both lists once, without waiting for the next tuning step.
    if (app.eibi_job && app.eibi_job->replaced.exchange(false)) {
        requery_eibi_lists(app);
        intake.changed = true;
    }

    if (app.link.event_receiver) {
        const auto now = Clock::now();
        for (;;) {
            auto received = app.link.event_receiver->try_recv();
            if (received.status != RecvStatus::Value) break;
            const RadioEvent& event = *received.value;
            intake.any_event = true;
            if (const auto* lost = std::get_if<ev::LinkLost>(&event)) {
                intake.link_lost = lost->text;
                continue;
            }
            const bool applies = !is_guarded(event) || now - app.last_user_action >= kGuardWindow;
            const bool changed = apply_event(app, event, now);
            // A line redraws through the picture's own pacing (the upload slot), and
            // only while the scope window is shown: it is no news for the rest.
            if (!std::holds_alternative<ev::SpectrumLine>(event)) intake.changed |= changed;
            if (applies && std::holds_alternative<ev::Frequency>(event)) intake.frequency_applied = true;
        }
    }

    if (intake.link_lost) {
        lose_link(app, *intake.link_lost);
        intake.changed = true;
    } else if (intake.any_event && app.link_loss) {
        // The radio answers again.
        end_link_loss(app);
        intake.changed = true;
    }
    if (intake.frequency_applied) refresh_eibi_lists(app);
    return intake;
}

} // namespace kestrane
