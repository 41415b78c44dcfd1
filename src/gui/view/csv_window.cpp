// "Importateur / Exportateur CSV": one framed group per table, each with its file
// field and its two buttons, and the status line of the last click.
#include "gui/app/csv_actions.h"
#include "gui/app/csv_import_job.h"
#include "panel_layout.h"
#include "panels.h"
#include "widgets.h"

#include <imgui.h>
#include <imgui_stdlib.h>

#include <array>
#include <string>

namespace kestrane {

namespace {

constexpr Rgb kStatusYellow{255, 255, 0};

struct BackupGroup {
    const char* title;
    const char* id;
    std::string AppState::*file_name;
    void (*export_table)(AppState&);
    void (*import_table)(AppState&);
};

constexpr std::array<BackupGroup, 3> kGroups = {{
    {"Réglages (settings)", "settings", &AppState::csv_settings_file, export_settings_backup,
     import_settings_backup},
    {"Mémoires (memories)", "memories", &AppState::csv_memories_file, export_memories_backup,
     import_memories_backup},
    {"Base mondiale EiBi (eibi)", "eibi", &AppState::csv_eibi_file, export_eibi_backup, import_eibi_backup},
}};

void draw_group(AppState& app, const BackupGroup& group) {
    // Cards take the item width: here the whole width of the window.
    ImGui::PushItemWidth(-FLT_MIN);
    begin_card(group.id);
    ImGui::TextUnformatted(group.title);
    ImGui::AlignTextToFramePadding();
    ImGui::TextUnformatted("Fichier :");
    ImGui::SameLine();
    ImGui::SetNextItemWidth(-FLT_MIN);
    ImGui::InputText("##file", &(app.*group.file_name));
    if (ImGui::Button("Exporter")) group.export_table(app);
    ImGui::SameLine();
    // One import at a time: the running one says how far it is in the status line.
    ImGui::BeginDisabled(csv_import_running(app));
    if (ImGui::Button("Importer")) group.import_table(app);
    ImGui::EndDisabled();
    end_card(app);
    ImGui::PopItemWidth();
}

constexpr const char* kImportQuestion = "Confirmation##csv_import";

// "Remplacer les … par les … du fichier « … » ?" until it is answered.
void import_question(AppState& app) {
    if (app.csv_pending && !ImGui::IsPopupOpen(kImportQuestion)) ImGui::OpenPopup(kImportQuestion);
    if (!ImGui::BeginPopupModal(kImportQuestion, nullptr, ImGuiWindowFlags_AlwaysAutoResize)) return;
    if (app.csv_pending) ImGui::TextUnformatted(app.csv_pending->question.c_str());
    ImGui::Spacing();
    if (ImGui::Button("Remplacer")) confirm_csv_import(app);
    ImGui::SameLine();
    if (ImGui::Button("Annuler")) cancel_csv_import(app);
    if (!app.csv_pending) ImGui::CloseCurrentPopup();
    ImGui::EndPopup();
}

} // namespace

void draw_csv_window(AppState& app) {
    if (!app.show_csv_window) return;
    ImGui::SetNextWindowSize(ImVec2(420.0f, 360.0f), ImGuiCond_FirstUseEver);
    if (ImGui::Begin("Importateur / Exportateur CSV", &app.show_csv_window)) {
        coloured_text(kCardHeadingColour, "Gestion des Backups CSV");
        for (const BackupGroup& group : kGroups) draw_group(app, group);
        ImGui::Separator();
        // Error texts can be long: the line wraps at the window's edge.
        const std::string status = "Statut : " + app.csv_status;
        ImGui::PushTextWrapPos(0.0f);
        coloured_text(kStatusYellow, status.c_str());
        ImGui::PopTextWrapPos();
        import_question(app);
    }
    ImGui::End();
    if (!app.show_csv_window) cancel_csv_import(app);
}

} // namespace kestrane
