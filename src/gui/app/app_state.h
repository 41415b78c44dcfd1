// The one application record, owned by the window thread for the whole run.
#pragma once

#include "cat/cat_default_port.h"
#include "comm/channel.h"
#include "comm/link.h"
#include "database/eibi_station.h"
#include "database/memory.h"
#include "kestrane_version.h"
#include "memory_form.h"
#include "radio/mode.h"
#include "radio/radio_state.h"
#include "scope/scope_state.h"
#include "scope_name_list.h"
#include "system/url_opener.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace kestrane {

using Clock = std::chrono::steady_clock;

// The status line while memories.db is in use as it should be.
inline constexpr const char* kDatabaseReadyText = "Prêt (memories.db actif)";

class CatServer;     // src/cat
struct EibiJob;      // eibi_download.h
struct CsvImportJob; // csv_import_job.h

// The shared CAT port: its two settings, and what the communication window shows.
struct CatPort {
    bool enabled = false;
    std::uint32_t port = kCatDefaultPort;
    bool listening = false;
    std::size_t clients = 0;
    std::string error; // why it is not listening ("Port 4532 déjà utilisé"), empty otherwise
    std::optional<std::uint32_t> failed_port; // a start that failed is not retried every frame
    std::shared_ptr<CatServer> server;
};

// An import that replaces a whole table, waiting for the operator's answer.
struct PendingImport {
    enum class Table { Memories, Eibi } table;
    std::string question;     // "Remplacer les 23 mémoires actuelles par les 5 du fichier « … » ?"
    bool windows1252 = false; // the file is not UTF-8: the outcome says how it was read
};

// What the two EiBi lists were last queried for: a query runs again only when its
// input changed (or the table did, which forgets them).
struct EibiListInputs {
    std::optional<std::string> search_text;
    std::optional<std::uint64_t> search_frequency; // only an empty search depends on it
    std::optional<std::uint64_t> near_frequency;
};

// When the settings are next written while the program runs (settings_save.h).
struct SettingsTimer {
    std::optional<Clock::time_point> first_change; // the oldest change not yet written
    std::optional<Clock::time_point> last_change;
    std::optional<Clock::time_point> last_write; // the last try, written or not
    bool last_write_failed = false;
};

using SettingPairs = std::vector<std::pair<std::string, std::string>>;

// The persisted fields against the stored table.
struct SettingsStore {
    // The stored settings could not be read at start (the database locked, a folder,
    // a foreign file): the defaults in use are never written over them.
    bool stored_unread = false;
    SettingPairs written; // the table as last read or written
    SettingPairs seen;    // the fields as last compared
    SettingsTimer timer;
    std::string failure; // the status text of the last failed write, until one succeeds
};

// The link was lost and "Déconnecter" has not given it up: it is tried again
// until the radio answers.
struct LinkLoss {
    std::string reason; // the worker's text, or why the last attempt could not open the port
    Clock::time_point next_attempt;
};

struct AppState {
    // Link: channels, stop flag, connected, port_name, baud_rate, available_ports.
    Link link;
    // At connect the stored settings are written to the radio ("1"), or the radio is read (the default).
    bool connect_pushes_settings = false;
    std::optional<LinkLoss> link_loss;
    // "⏻ Éteindre" clicked: "Éteindre la radio ?" waits for its answer.
    bool power_off_asked = false;
    // Asks the window for a redraw from any thread; absent in headless use.
    std::shared_ptr<RedrawRequester> redraw;

    // The radio as the panel holds it: both VFOs (the active one read through
    // radio.active()), switches, levels, meters.
    RadioState radio;
    std::uint64_t vfo_step = 10;
    // When the panel last keyed or unkeyed the transmitter: a report saying otherwise
    // this soon after answers a poll written before the command.
    std::optional<Clock::time_point> ptt_commanded_at;
    bool tx_lock = false;

    // Window and interaction state.
    Clock::time_point last_user_action = Clock::now();
    bool show_comm_window = false;
    bool show_gains_window = false;
    bool show_memories_window = false;
    bool show_csv_window = false;
    bool show_wiki_window = false;
    std::uint8_t list_tab = 0; // 0 BANDES, 1 MEM., 2 EIBI
    bool vfo_hovered = false;
    float knob_angle = 0.0f;
    float knob_drag = 0.0f;
    // The top bar's height as last drawn (one row or two); 0 before its first frame.
    float top_bar_height = 0.0f;
    // A card's content no longer matched its height when last drawn: the next frame
    // draws it at its new height.
    bool card_resized = false;
    // The transmitter was keyed by holding Space: its release or a focus loss unkeys it.
    bool ptt_held_by_space = false;

    ScopeState scope;
    ScopeNames scope_names;

    std::vector<Memory> memories;
    // The memory manager's form, and its command to the category headers for
    // one drawing of the list: 1 open all, 0 close all, 2 leave them.
    MemoryForm memory_form;
    std::uint8_t memory_expand_command = 2;
    // The filters above the manager's list (kept while it is open) and the MEM. tab's.
    std::string memory_filter;
    std::string memory_tab_filter;
    // "🗑" clicked: the memory waiting for "Supprimer « … » ?" to be answered.
    std::optional<Memory> memory_to_delete;

    // EiBi schedule: the EIBI tab's search text and results, the stations near the
    // frequency, and the download once started (its receiver and job stay for the run).
    std::string eibi_search;
    std::vector<EibiStation> eibi_results;
    std::vector<EibiStation> eibi_near;
    EibiListInputs eibi_list_inputs;
    // Counts the times the eibi table or the memory list was read anew: what was
    // gathered from them is gathered again.
    std::uint64_t eibi_revision = 0;
    std::uint64_t memories_revision = 0;
    // The EiBi download's progress, for the status line.
    std::optional<Receiver<std::string>> eibi_status_receiver;
    std::shared_ptr<EibiJob> eibi_job;
    // Opens the web search; absent in headless use.
    std::shared_ptr<UrlOpener> url_opener;

    // The line along the bottom of the window: the last outcome worth telling
    // (connection, EiBi download, web search, CAT server).
    std::string status_line = kDatabaseReadyText;

    std::string help_text;
    // Under "Recharger info.txt": how the file was last read, when worth saying.
    std::string help_status;

    // Where memories.db, info.txt and the other files live (the working folder).
    std::string data_folder;
    // CSV backups: the three file names as typed, and the outcome of the last click.
    std::string csv_settings_file = "settings_backup.csv";
    std::string csv_memories_file = "memories_backup.csv";
    std::string csv_eibi_file = "eibi_backup.csv";
    std::string csv_status = "En attente...";
    std::optional<PendingImport> csv_pending;
    // The import reading or replacing a table off the window thread, while it runs.
    std::shared_ptr<CsvImportJob> csv_job;
    // Called on the import's thread at each progress step (tests hold the job there).
    std::function<void(std::uint64_t records)> csv_progress_hook;
    CatPort cat;
    SettingsStore settings_store;
};

} // namespace kestrane
