#include "startup.h"

#include "actions.h"
#include "connection.h"
#include "csv_import_job.h"
#include "database/database.h"
#include "eibi_download_job.h"
#include "gui/app/help_text.h"
#include "scope/waterfall_history.h"
#include "settings.h"
#include "system/serial_port_list.h"

#include <chrono>

namespace kestrane {

namespace {

// A transfer sees the stop request within about a second; the import within a few hundred lines.
constexpr auto kDownloadStopLimit = std::chrono::seconds(3);

// The waterfall as opaque black pixels and a flat spectrum, both as wide as the
// stored width (already brought within bounds by parse_settings).
void build_scope_picture(ScopeState& scope) {
    const auto pixels = static_cast<std::size_t>(scope.waterfall_width * scope.waterfall_height);
    scope.image.assign(pixels * 4, 0);
    for (std::size_t alpha = 3; alpha < scope.image.size(); alpha += 4) scope.image[alpha] = 255;
    scope.spectrum.assign(static_cast<std::size_t>(scope.waterfall_width), 0);
    scope.ring_head = 0;
    scope.dirty = true;
}

} // namespace

std::string settings_unread_text(const std::string& reason) {
    return "Impossible d'utiliser la base (" + reason +
           ") : réglages par défaut, les réglages enregistrés ne seront pas remplacés ; relancez Kestrane "
           "une "
           "fois la base libérée.";
}

DatabaseCheck wait_for_database(Clock::duration limit, const std::function<bool(const std::string&)>& show) {
    const auto began = Clock::now();
    DatabaseCheck check = check_database();
    while (check.access == DatabaseAccess::Held && Clock::now() - began < limit) {
        if (!show(kDatabaseHeldWaitText)) break;
        check = check_database();
    }
    return check;
}

void start_up(AppState& app, const DatabaseCheck& database) {
    app.link.available_ports = list_serial_ports().value_or(std::vector<std::string>{});
    std::optional<std::string> unread;
    SettingsMap settings_map;
    if (database.access == DatabaseAccess::Usable) {
        app.memories = init_and_load_memories();
        SettingsRead read = read_settings();
        if (read.error)
            unread = *read.error;
        else
            settings_map = std::move(read.values);
    } else {
        unread = database.reason;
    }
    // Every key with its fallback, then the active VFO into the current fields.
    parse_settings(app, settings_map);
    app.settings_store.stored_unread = unread.has_value();
    app.settings_store.written = app.settings_store.seen = settings_pairs(app);
    if (unread) app.status_line = settings_unread_text(*unread);
    // The station lists for the starting frequency.
    refresh_eibi_lists(app);
    build_scope_picture(app.scope);
    load_waterfall_history(app.scope);
    bool windows1252 = false;
    app.help_text = load_help_text(&windows1252);
    if (windows1252) app.help_status = kHelpReadAsWindows1252;

    app.radio.transmitting = false;
    app.show_comm_window = false;
    app.show_gains_window = false;
    app.show_memories_window = false;
    app.show_csv_window = false;
    app.show_wiki_window = false;
    app.list_tab = 0;
    app.radio.meter_s = app.radio.meter_po = app.radio.meter_swr = app.radio.meter_alc =
        app.radio.meter_comp = 0;
    app.last_user_action = Clock::now();
}

void shut_down(AppState& app, Clock::duration write_limit, std::FILE* errors) {
    // The worker must have written PTT off before the process may end.
    const bool keyed = app.link.connected && app.radio.transmitting;
    if (!disconnect_and_wait(app, write_limit) && keyed) std::fprintf(errors, "%s\n", kUnkeyUnconfirmed);
    // An import holds the write lock: it rolls back first, or the settings would
    // wait for it and then fail.
    stop_eibi_download(app, kDownloadStopLimit);
    stop_csv_import(app, kDownloadStopLimit);
    // The window is gone by now: what was not saved is said where the program was started.
    if (app.settings_store.stored_unread)
        std::fprintf(errors, "%s\n", kSettingsKeptUnread);
    else if (const auto error = save_all_settings(app))
        std::fprintf(errors, "%s%s\n", kSettingsNotSaved, error->c_str());
    // Last: the history's rows are cut by the width just stored with the settings.
    if (const auto error = save_waterfall_history(app.scope))
        std::fprintf(errors, "%s%s\n", kHistoryNotSaved, error->c_str());
}

} // namespace kestrane
