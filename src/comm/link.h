// The link record and the connection operations. The worker thread started by
// link_connect owns the serial port alone; the window meets it only through the
// two channels and the stop flag kept here.
#pragma once

#include "channel.h"
#include "radio_command.h"
#include "radio_event.h"
#include "unkey_line.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace kestrane {

// Implemented by the window: asks for a redraw from any thread.
class RedrawRequester {
  public:
    virtual ~RedrawRequester() = default;
    virtual void request_redraw() = 0;
    // Polled values arrived: the window may take them in at its next frame
    // instead of waking for each.
    virtual void report_news() { request_redraw(); }
};

struct Link {
    std::optional<Sender<RadioCommand>> command_sender;
    std::optional<Receiver<RadioEvent>> event_receiver;
    // Shared with the current worker; replaced by a fresh one at each connect.
    std::shared_ptr<std::atomic<bool>> stop_flag = std::make_shared<std::atomic<bool>>(false);
    // Kept for the whole run: other threads unkey whichever worker is current through it.
    std::shared_ptr<UnkeyLine> unkey_line = std::make_shared<UnkeyLine>();
    bool connected = false;
    std::string port_name;
    std::uint32_t baud_rate = 115200;
    std::vector<std::string> available_ports;
};

// Opens port_name at baud_rate, starts the worker, sets `connected` and queues
// `initial` in order. Returns the error text ("Erreur d'ouverture: ...") when the
// port cannot be opened. Each worker gets a stop flag of its own, so one told to
// stop is never revived by a quick reconnect.
std::optional<std::string> link_connect(Link& link, const std::vector<RadioCommand>& initial,
                                        std::shared_ptr<RedrawRequester> redraw);

// PTT off ahead of everything queued, then Disconnect; sets the stop flag and
// drops both channel ends. The worker writes PTT off first, then what is still queued.
void link_disconnect(Link& link);

// Queues a command only while connected; a send to an ended worker is ignored.
void link_send(Link& link, RadioCommand command);

} // namespace kestrane
