#include "link_worker.h"

#include "civ_codec.h"
#include "poll_schedule.h"
#include "reply_intake.h"

#include <algorithm>
#include <array>
#include <optional>
#include <thread>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

namespace kestrane {

namespace {

class Worker {
  public:
    explicit Worker(WorkerContext context)
        : ctx_(std::move(context)), started_(PollClock::now()), schedule_(started_),
          last_accepted_(started_) {}

    void run() {
        ctx_.commands.wake_with(ctx_.port->wake_up());
        for (;;) {
            if (ctx_.stop->load()) {
                write_remaining();
                return;
            }
            const bool backlog = drain_commands();
            const auto now = PollClock::now();
            if (now - last_accepted_ >= kLinkSilenceLimit) {
                end_with(kLinkLostText);
                return;
            }
            const bool transmitting = polls_as_transmitting(now);
            for (const civ::Query* q : schedule_.due(now, transmitting)) ctx_.port->write(q->frame());
            // Asleep until the next poll, a reply or a command; a backlog only lets the reads in.
            const auto until =
                backlog ? now : std::min(schedule_.next_due(), last_accepted_ + kLinkSilenceLimit);
            const auto timeout = std::chrono::ceil<std::chrono::milliseconds>(until - PollClock::now());
            if (ctx_.port->wait(std::max(timeout, std::chrono::milliseconds(0))) != WaitResult::Readable)
                continue;
            const ReadResult read = ctx_.port->read(scratch_);
            if (read.status == ReadResult::Status::Error) {
                end_with(kSerialLostPrefix + read.error);
                return;
            }
            const std::size_t count = read.status == ReadResult::Status::Data ? read.count : 0;
            if (intake_.take(std::span(scratch_).first(count), [this](RadioEvent&& e) {
                    learn_data_flag(e);
                    send(std::move(e));
                }))
                last_accepted_ = PollClock::now();
        }
    }

  private:
    // Returns false when the queue is empty or closed.
    bool take_command(RadioCommand& out) {
        RecvResult<RadioCommand> got = ctx_.commands.try_recv();
        if (got.status != RecvStatus::Value) return false;
        out = std::move(*got.value);
        return true;
    }

    // Returns whether commands may be left: the drain ran out of time.
    bool drain_commands() {
        const auto began = PollClock::now();
        RadioCommand command;
        // A stop ends the drain at once: what is left goes through write_remaining.
        while (!ctx_.stop->load() && take_command(command)) {
            if (std::holds_alternative<cmd::Disconnect>(command)) return false;
            write_command(command);
            if (PollClock::now() - began >= kMaxDrainTime) return true;
        }
        return false;
    }

    // The process may end soon after a stop, before a long backlog is through:
    // PTT off goes first, always. Whether the transmitter is keyed cannot be
    // known here (a poll answered before a key says "receiving"), one frame is
    // cheap, and no link is left to unkey it later. Queued PTT commands are
    // dropped: none may key it again.
    void write_remaining() {
        std::vector<RadioCommand> rest;
        RadioCommand command;
        while (take_command(command))
            if (!std::holds_alternative<cmd::SetPtt>(command) &&
                !std::holds_alternative<cmd::Disconnect>(command))
                rest.push_back(std::move(command));
        write_command(cmd::SetPtt{false});
        for (const RadioCommand& c : rest) write_command(c);
    }

    void write_command(const RadioCommand& command) {
        const std::vector<civ::Bytes> frames = civ::command_frames(command, last_filter_);
        for (std::size_t i = 0; i < frames.size(); ++i) {
            if (i > 0) std::this_thread::sleep_for(kCommandSpacing);
            ctx_.port->write(frames[i]); // a lost command is not retried
        }
        std::visit(
            [this](const auto& c) {
                using T = std::decay_t<decltype(c)>;
                if constexpr (std::is_same_v<T, cmd::SetMode>) last_filter_ = c.filter;
                if constexpr (std::is_same_v<T, cmd::SetDataMode>) data_flags_[selected_] = c.on;
                if constexpr (std::is_same_v<T, cmd::SetOtherMode>) data_flags_[1 - selected_] = c.data;
                if constexpr (std::is_same_v<T, cmd::SelectVfo>) selected_ = c.vfo == 0 ? 0 : 1;
                if constexpr (std::is_same_v<T, cmd::SwapVfo>) std::swap(data_flags_[0], data_flags_[1]);
                if constexpr (std::is_same_v<T, cmd::EqualizeVfo>)
                    data_flags_[1 - selected_] = data_flags_[selected_];
                if constexpr (std::is_same_v<T, cmd::SetPtt>) {
                    intake_.transmitting = ptt_commanded_ = c.on;
                    ptt_written_at_ = PollClock::now();
                }
            },
            command);
        // The radio's mode replies carry no data flag: they are read with the
        // one last commanded for the VFO they describe, the selected one.
        intake_.last_data_flag = data_flags_[selected_];
        std::this_thread::sleep_for(kCommandSpacing);
    }

    // A mode report with the flag (26, or the radio's own) tells the data flag of the
    // VFO it describes: the short replies that follow are read with it.
    void learn_data_flag(const RadioEvent& event) {
        if (const auto* mode = std::get_if<ev::ModeInfo>(&event)) data_flags_[selected_] = mode->data;
        if (const auto* other = std::get_if<ev::OtherMode>(&event)) data_flags_[1 - selected_] = other->data;
        intake_.last_data_flag = data_flags_[selected_];
    }

    bool polls_as_transmitting(PollClock::time_point now) const {
        return ptt_written_at_ && now - *ptt_written_at_ < kPttPollGuard ? ptt_commanded_
                                                                         : intake_.transmitting;
    }

    void send(RadioEvent event) {
        // A scope line has a frame of its own; a lost link ends the session.
        const bool urgent =
            std::holds_alternative<ev::SpectrumLine>(event) || std::holds_alternative<ev::LinkLost>(event);
        if (!ctx_.events.send(std::move(event))) return;
        if (!ctx_.redraw) return;
        if (urgent)
            ctx_.redraw->request_redraw();
        else
            ctx_.redraw->report_news();
    }

    // A transmitter must not stay keyed because the link died under it. A reply to a
    // poll written before the key may have said "receiving" since: the last command counts too.
    void end_with(std::string text) {
        if (intake_.transmitting || ptt_commanded_)
            ctx_.port->write(civ::command_frames(cmd::SetPtt{false}, last_filter_).front());
        send(ev::LinkLost{std::move(text)});
    }

    WorkerContext ctx_;
    PollClock::time_point started_;
    PollSchedule schedule_;
    PollClock::time_point last_accepted_;
    std::array<std::uint8_t, civ::kLineReadChunk> scratch_{};
    ReplyIntake intake_;
    std::uint8_t last_filter_ = 1;
    std::array<bool, 2> data_flags_{}; // per VFO, as last commanded
    std::size_t selected_ = 0;
    bool ptt_commanded_ = false; // the last PTT command keyed the transmitter
    std::optional<PollClock::time_point> ptt_written_at_;
};

} // namespace

void run_link_worker(WorkerContext context) {
    Worker(std::move(context)).run();
}

} // namespace kestrane
