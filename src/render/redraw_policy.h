// When the window draws a frame. It sleeps while nothing happens. Input draws a
// few frames at once (hover and popups need them to settle), so does a redraw the
// window thread asked for itself; news from the radio is drawn at most ten times
// a second (the S-meter changes with every 40 ms poll); the VFO card under the
// pointer is redrawn every 150 ms (its cursor digit blinks), a text field's caret
// every 400 ms, the UTC clock once a minute. The scope window's picture has its own
// pace: a frame as soon as its next texture upload is due (at most one per 33 ms),
// so the waterfall follows the lines, and none while the window is hidden. A
// wake-up that brought nothing new draws nothing.
#pragma once

#include <algorithm>
#include <chrono>
#include <optional>

namespace kestrane {

struct WakeUp {
    bool input = false;         // any window event other than the empty one
    bool own_request = false;   // the window thread asked for a redraw (its own state change)
    bool state_changed = false; // take_in changed a held value
    bool vfo_hovered = false;
    bool text_input = false; // a text field has the keyboard
    bool minute_changed = false;
    bool news = false; // polled replies came (changed or not)
};

class RedrawPolicy {
  public:
    using Clock = std::chrono::steady_clock;

    static constexpr int kFramesAfterInput = 3;
    static constexpr auto kHoverPeriod = std::chrono::milliseconds(150);
    static constexpr auto kCaretPeriod = std::chrono::milliseconds(400);
    static constexpr auto kChangeInterval = std::chrono::milliseconds(100);
    // At most about 60 frames a second, however fast the input comes.
    static constexpr auto kMinFrameInterval = std::chrono::milliseconds(16);
    static constexpr auto kLongestSleep = std::chrono::seconds(60);

    explicit RedrawPolicy(Clock::time_point now) : last_frame_(now - kLongestSleep) {}

    // Takes in what a wake-up brought; true when a frame is to be drawn now.
    bool should_draw(const WakeUp& wake, Clock::time_point now) {
        if (wake.input) owed_ = std::max(owed_, kFramesAfterInput);
        if (wake.own_request) owed_ = std::max(owed_, 1);
        if (wake.news) news_seen_ = now;
        change_pending_ = change_pending_ || wake.state_changed || wake.minute_changed;
        hovered_ = wake.vfo_hovered;
        text_input_ = wake.text_input;
        if (now >= scope_due_) owed_ = std::max(owed_, 1);
        const auto since = now - last_frame_;
        if (change_pending_ && since >= kChangeInterval) owed_ = std::max(owed_, 1);
        if (const auto period = periodic(); period && since >= *period) owed_ = std::max(owed_, 1);
        return owed_ > 0 && since >= kMinFrameInterval;
    }

    // While the scope window is shown and its picture changed: when it may next be
    // uploaded. Given before each wake-up is weighed and after each frame (which may
    // have changed the picture itself, or had to leave an upload for later).
    void scope_upload_due(std::optional<Clock::time_point> due) { scope_due_ = due.value_or(kNever); }

    // A frame shows everything that was pending.
    void frame_drawn(Clock::time_point now) {
        last_frame_ = now;
        change_pending_ = false;
        if (owed_ > 0) --owed_;
    }

    // How long the loop may sleep before it must look again.
    Clock::duration sleep_for(Clock::time_point now) const {
        if (owed_ > 0) return until(kMinFrameInterval, now);
        auto sleep = Clock::duration(kLongestSleep);
        if (change_pending_) sleep = std::min(sleep, until(kChangeInterval, now));
        if (const auto period = periodic()) sleep = std::min(sleep, until(*period, now));
        if (scope_due_ != kNever)
            sleep = std::min(sleep, std::max(Clock::duration::zero(), scope_due_ - now));
        return sleep;
    }

    // How long polled replies are not to wake the loop yet: after a look that found
    // some, the next is a kChangeInterval later. They come some forty times a second,
    // changed or not, and are drawn at most ten times.
    Clock::duration news_hold(Clock::time_point now) const {
        return std::max(Clock::duration::zero(), news_seen_ + kChangeInterval - now);
    }

    int frames_owed() const { return owed_; }
    bool change_pending() const { return change_pending_; }

  private:
    std::optional<Clock::duration> periodic() const {
        if (hovered_) return kHoverPeriod;
        if (text_input_) return kCaretPeriod;
        return std::nullopt;
    }

    Clock::duration until(Clock::duration after_last_frame, Clock::time_point now) const {
        return std::max(Clock::duration::zero(), last_frame_ + after_last_frame - now);
    }

    // The first wake-up draws the first frames.
    int owed_ = kFramesAfterInput;
    bool change_pending_ = false;
    Clock::time_point last_frame_;
    Clock::time_point news_seen_;
    bool hovered_ = false;
    bool text_input_ = false;
    static constexpr Clock::time_point kNever = Clock::time_point::max();
    Clock::time_point scope_due_ = kNever;
};

} // namespace kestrane
