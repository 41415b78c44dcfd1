// The link worker: writes queued commands, polls the radio, turns its frames
// into events and reports link loss. It runs on its own thread and owns the port.
#pragma once

#include "channel.h"
#include "link.h"
#include "radio_command.h"
#include "radio_event.h"
#include "system/serial_port.h"

#include <atomic>
#include <chrono>
#include <memory>

namespace kestrane {

inline constexpr const char* kLinkLostText =
    "Liaison CAT perdue : l'émetteur ne répond plus (hors tension ou câble déconnecté)";
inline constexpr const char* kSerialLostPrefix = "Liaison série perdue : ";

inline constexpr auto kLinkSilenceLimit = std::chrono::milliseconds(2500);
inline constexpr auto kCommandSpacing = std::chrono::milliseconds(20);
// A drain longer than this lets a poll pass in, so that a flood of commands
// (a slider dragged for seconds) neither starves the reads nor fakes a silent radio.
inline constexpr auto kMaxDrainTime = std::chrono::milliseconds(1000);
// For this long after a PTT command the command, not the radio's replies, says
// which set is polled: a reply to a poll written before it still tells the old state.
inline constexpr auto kPttPollGuard = std::chrono::milliseconds(500);

// Everything the worker thread holds; moved into it and released when it ends.
struct WorkerContext {
    Sender<RadioEvent> events;
    Receiver<RadioCommand> commands;
    std::shared_ptr<RedrawRequester> redraw; // may be null
    std::shared_ptr<std::atomic<bool>> stop;
    std::unique_ptr<SerialPort> port;
};

// The worker body; returns when stopped or when the link is lost.
void run_link_worker(WorkerContext context);

} // namespace kestrane
