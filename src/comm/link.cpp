#include "link.h"

#include "link_worker.h"
#include "system/serial_port.h"

#include <system_error>
#include <thread>

namespace kestrane {

std::optional<std::string> link_connect(Link& link, const std::vector<RadioCommand>& initial,
                                        std::shared_ptr<RedrawRequester> redraw) {
    auto [command_sender, command_receiver] = make_channel<RadioCommand>();
    auto [event_sender, event_receiver] = make_channel<RadioEvent>();
    link.command_sender = std::move(command_sender);
    link.event_receiver = std::move(event_receiver);
    // A fresh flag per worker: a worker told to stop cannot be revived by a quick
    // reconnect clearing the flag before it looked at it.
    link.stop_flag->store(true);
    link.stop_flag = std::make_shared<std::atomic<bool>>(false);

    OpenResult opened = open_serial_port(link.port_name, link.baud_rate);
    if (!opened.port) return "Erreur d'ouverture: " + opened.error;

    WorkerContext context{std::move(event_sender), std::move(command_receiver), std::move(redraw),
                          link.stop_flag, std::move(opened.port)};
    try {
        std::thread(run_link_worker, std::move(context)).detach();
    } catch (const std::system_error& e) {
        return "Erreur d'ouverture: " + std::string(e.what());
    }
    link.connected = true;
    link.unkey_line->attach(*link.command_sender);
    for (const RadioCommand& command : initial) link.command_sender->send(command);
    return std::nullopt;
}

void link_disconnect(Link& link) {
    link.unkey_line->detach();
    if (link.command_sender) {
        // Whatever the record says: a "receiving" poll answered before a key may have reset it.
        send_unkey_ahead(*link.command_sender);
        link.command_sender->send(cmd::Disconnect{});
    }
    link.stop_flag->store(true);
    link.connected = false;
    link.command_sender.reset();
    link.event_receiver.reset();
}

void link_send(Link& link, RadioCommand command) {
    if (link.connected && link.command_sender) link.command_sender->send(std::move(command));
}

} // namespace kestrane
