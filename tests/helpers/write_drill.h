// What the fault drills on the panel's four writes share: the writes themselves
// with an old and a new content each (the exit save of the settings, a CSV
// export, the waterfall history save, the schedule import), what each leaves on
// disk, and a child process to run them in, killed or limited.
#pragma once

#include "database/connection.h"
#include "database/csv_backup.h"
#include "database/database.h"
#include "database/eibi.h"
#include "gui/app/app_state.h"
#include "gui/app/settings.h"
#include "gui/app/startup.h"
#include "helpers/distinct_state.h"
#include "helpers/temp_folder.h"
#include "scope/scope_state.h"
#include "scope/waterfall_history.h"

#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace kestrane::test_support {

// One of the four writes: `write(true)` writes the new content, `write(false)` the
// old; `on_disk()` is what a next start would find of it.
struct DrillWrite {
    const char* name;
    std::function<std::optional<std::string>(bool fresh)> write;
    std::function<std::string()> on_disk;
};

inline std::string rows_text(const char* select) {
    std::string text;
    const Connection db = open_existing_database();
    sqlite3_stmt* raw = nullptr;
    if (!db || sqlite3_prepare_v2(db.get(), select, -1, &raw, nullptr) != SQLITE_OK) return "<unreadable>";
    while (sqlite3_step(raw) == SQLITE_ROW) {
        for (int c = 0; c < sqlite3_column_count(raw); ++c) {
            const auto* t = reinterpret_cast<const char*>(sqlite3_column_text(raw, c));
            text += t ? t : "<null>";
            text += '|';
        }
        text += '\n';
    }
    sqlite3_finalize(raw);
    return text;
}

// "ok" when memories.db is whole.
inline std::string integrity() {
    const std::string result = rows_text("PRAGMA integrity_check");
    return result == "ok|\n" ? "ok" : result;
}

inline ScopeState history_of(std::uint8_t value, std::size_t rows) {
    ScopeState scope;
    scope.history.assign(rows, std::vector<std::uint8_t>(475, value));
    return scope;
}

// A schedule of `lines` stations whose names carry `tag`.
inline std::string schedule_of(const std::string& tag, int lines) {
    std::string text = "kHz:75;Time(UTC):93;Days:59;ITU:49;Station:201;Lng:49;Target:62;Remarks:135;P:35;"
                       "Start:60;Stop:60;\n";
    for (int i = 0; i < lines; ++i)
        text += std::to_string(2300 + i) + ";0000-2400;;;" + tag + " station " + std::to_string(i) +
                ";F;Eu;;;;\n";
    return text;
}

// The databases the two exports read: the preset memories, and many more for the new one.
inline void prepare_drill_folder() {
    for (const char* folder : {"export-old", "export-new"}) {
        std::filesystem::create_directory(folder);
        std::filesystem::current_path(folder);
        (void)init_and_load_memories();
        if (folder[7] == 'n') {
            std::string csv = kMemoriesCsvHeader;
            for (int i = 0; i < 3000; ++i)
                csv += "\nDrill;m" + std::to_string(i) + ";" + std::to_string(7000000 + i) + ";CW;0;1;0";
            write_file("new.csv", csv);
            (void)import_memories_csv("new.csv");
        }
        std::filesystem::current_path("..");
    }
    (void)init_and_load_memories();
}

// The four writes, in the current folder (made ready by prepare_drill_folder).
inline std::vector<DrillWrite> drill_writes() {
    // The old settings are the defaults; a long port name makes the new save larger
    // than a few pages, as the disk-full drill needs.
    static const auto settings_of = [](bool fresh) {
        AppState app = distinct_state();
        if (fresh)
            app.link.port_name = std::string(64 * 1024, 'p');
        else
            parse_settings(app, {});
        return app;
    };
    static const std::string old_schedule = schedule_of("old", 3000);
    static const std::string new_schedule = schedule_of("new", 2500);
    return {
        {"the exit save",
         [](bool fresh) -> std::optional<std::string> {
             // As the program ends: what it says goes to `errors`.
             AppState app = settings_of(fresh);
             std::FILE* errors = std::tmpfile();
             shut_down(app, std::chrono::seconds(2), errors);
             std::string said(static_cast<std::size_t>(std::ftell(errors)), '\0');
             std::rewind(errors);
             said.resize(std::fread(said.data(), 1, said.size(), errors));
             std::fclose(errors);
             if (said.empty()) return std::nullopt;
             return said;
         },
         [] { return rows_text("SELECT key, value FROM settings ORDER BY key"); }},
        {"a CSV export",
         [](bool fresh) {
             // Each content from a database of its own (see prepare_drill_folder).
             std::filesystem::current_path(fresh ? "export-new" : "export-old");
             auto error = export_memories_csv("../backup.csv");
             std::filesystem::current_path("..");
             return error;
         },
         [] { return read_file("backup.csv"); }},
        {"the history save",
         [](bool fresh) {
             static const ScopeState old_rows = history_of(0x11, 100), new_rows = history_of(0x22, 120);
             return save_waterfall_history(fresh ? new_rows : old_rows);
         },
         [] { return read_file(kWaterfallHistoryFile); }},
        {"the schedule import",
         [](bool fresh) {
             const EibiImport result = import_eibi(fresh ? new_schedule : old_schedule);
             return result.committed ? std::nullopt : std::optional<std::string>(result.status);
         },
         [] { return rows_text("SELECT frequency, station, time, language, target FROM eibi ORDER BY id"); }},
    };
}

} // namespace kestrane::test_support
