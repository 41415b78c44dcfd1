// Every card and tool window of the main window. Each takes the application
// record; what a click does is a free function of src/gui/app.
#pragma once

#include "gui/app/app_state.h"
#include "gui/app/utc_clock.h"
#include "widgets.h"

#include <string>

namespace kestrane {

// Frame loop and layout.
void draw_frame(AppState& app);
// The only frame before the start is done: `text` says what it waits for.
void draw_waiting_frame(const std::string& text);
void apply_style();
void draw_top_bar(AppState& app);
void draw_main_panel(AppState& app);
float top_bar_height(const AppState& app); // the main panel starts below it
// The main panel's ground. The window is cleared to it before each frame and the
// panel paints no fill of its own.
inline constexpr Rgb kMainPanelBackground{15, 15, 20};

// Connection.
void draw_comm_window(AppState& app); // "Paramètres de Communication", while show_comm_window
// On the current line (call after SameLine), ending at the window's right content edge;
// the link button is the rightmost, the power button left of it.
void draw_connection_buttons(AppState& app);
// The shared CAT port's checkbox, port field and status line, inside the comm window.
void draw_cat_port_section(AppState& app);
std::string cat_status_text(const CatPort& cat);

// Left column.
void draw_vfo_card(AppState& app);  // VFO panels, digits, knob, A/B row, then draw_mode_rows
void draw_mode_rows(AppState& app); // "MODE & DATA"
void draw_tx_controls(AppState& app);

// Middle column.
void draw_receive_card(AppState& app); // "FILTRES & RÉCEPTION"
void draw_meters_panel(bool transmitting, std::uint8_t s, std::uint8_t po, std::uint8_t swr, std::uint8_t alc,
                       std::uint8_t comp);

// Right column.
// Tab row, band list / memories / EiBi; `room` is the height the card may take
// (the EIBI rows grow into it).
void draw_list_card(AppState& app, UtcTime utc, float room);
void draw_band_list(AppState& app);
void draw_memory_tab(AppState& app); // MEM.: the memories by category; a click recalls one
// Download, search field and result rows, the rows scrolling in a region down to
// `rows_bottom` (in the card's own coordinates); the broadcasts on the air at `utc` marked.
void draw_eibi_tab(AppState& app, UtcTime utc, float rows_bottom);
// "STATIONS PROBABLES" at the frame's UTC hour and minute.
void draw_stations_card(AppState& app, int hour, int minute);

// The status line along the bottom of the window; the main panel ends above it.
void draw_status_line(AppState& app);
float status_line_height();

// Tool windows: each draws its own window while its flag is set.
void draw_gains_window(AppState& app);
void draw_wiki_window(AppState& app);
void draw_memories_window(AppState& app); // "Gestionnaire des Mémoires SQL"
void draw_csv_window(AppState& app);      // "Importateur / Exportateur CSV"

// Keyboard and wheel: PTT by Space, then wheel and arrow keys over the VFO card.
void handle_shortcuts(AppState& app);

} // namespace kestrane
