/*
 * Draws the communication settings window: serial port chooser, manual port field, baud rate list,
 * the checkbox for pushing settings on connect, and the CAT server section. Every row writes
 * straight into app.link or the record. While connected, the link rows are disabled and an orange
 * warning explains why; the CAT section is drawn after that disabled block. The window's close box
 * clears show_comm_window.
 */
#include "gui/app/connection.h"
#include "panels.h"
#include "widgets.h"

#include <imgui.h>
#include <imgui_stdlib.h>

#include <array>
#include <cstdint>
#include <string>

namespace kestrane {

namespace {

constexpr float kComboWidth = 150.0f;
// Device paths run long (/dev/serial/by-id/...).
constexpr float kManualFieldWidth = 240.0f;
constexpr Rgb kWarningOrange{255, 150, 0};

void draw_port_row(AppState& app) {
    ImGui::AlignTextToFramePadding();
    ImGui::TextUnformatted("Port Série :");
    ImGui::SameLine();
    ImGui::SetNextItemWidth(kComboWidth);
    // The preview shows port_name even when it was typed by hand and is not in the list.
    if (ImGui::BeginCombo("##port_cb", app.link.port_name.c_str())) {
        if (app.link.available_ports.empty()) ImGui::TextUnformatted("Aucun port détecté.");
        for (std::size_t i = 0; i < app.link.available_ports.size(); ++i) {
            const std::string& name = app.link.available_ports[i];
            // Index-based ids keep the entries distinct even if two ports share a name.
            ImGui::PushID(static_cast<int>(i));
            // The manual row edits this same field, so picking a port replaces whatever was typed.
            if (ImGui::Selectable(name.c_str(), name == app.link.port_name)) app.link.port_name = name;
            ImGui::PopID();
        }
        ImGui::EndCombo();
    }
    ImGui::SameLine();
    if (ImGui::Button("Rafraîchir")) refresh_ports(app);
}

void draw_manual_row(AppState& app) {
    ImGui::AlignTextToFramePadding();
    ImGui::TextUnformatted("Port Manuel :");
    ImGui::SameLine();
    ImGui::SetNextItemWidth(kManualFieldWidth);
    ImGui::InputText("##port_manual", &app.link.port_name);
}

void draw_baud_row(AppState& app) {
    ImGui::AlignTextToFramePadding();
    ImGui::TextUnformatted("Baud Rate :");
    ImGui::SameLine();
    ImGui::SetNextItemWidth(kComboWidth);
    // The current rate is shown even if it is not one of kBaudRates.
    const std::string current = std::to_string(app.link.baud_rate);
    if (ImGui::BeginCombo("##baud_cb", current.c_str())) {
        for (std::uint32_t rate : kBaudRates) {
            const std::string text = std::to_string(rate);
            if (ImGui::Selectable(text.c_str(), rate == app.link.baud_rate)) app.link.baud_rate = rate;
        }
        ImGui::EndCombo();
    }
}

} // namespace

void draw_comm_window(AppState& app) {
    // Returning before Begin means a hidden window draws nothing this frame.
    if (!app.show_comm_window) return;
    constexpr ImGuiWindowFlags flags =
        ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_AlwaysAutoResize;
    // Begin can return false, for example when the window is clipped; End below runs either way,
    // as ImGui requires.
    if (ImGui::Begin("Paramètres de Communication", &app.show_comm_window, flags)) {
        // Port and speed are read by connect only: while connected they stay visible but inert.
        const bool connected = app.link.connected;
        ImGui::BeginDisabled(connected);
        draw_port_row(app);
        ImGui::Dummy(ImVec2(0.0f, 5.0f));
        draw_manual_row(app);
        ImGui::Dummy(ImVec2(0.0f, 10.0f));
        draw_baud_row(app);
        ImGui::Dummy(ImVec2(0.0f, 5.0f));
        ImGui::Checkbox("À la connexion, appliquer les réglages de Kestrane à la radio",
                        &app.connect_pushes_settings);
        ImGui::EndDisabled();
        if (connected) {
            ImGui::Dummy(ImVec2(0.0f, 10.0f));
            ImGui::PushStyleColor(ImGuiCol_Text, to_vec4(kWarningOrange));
            ImGui::TextUnformatted("Veuillez vous déconnecter pour modifier ces paramètres.");
            ImGui::PopStyleColor();
        }
        // This sits outside the disabled block, so the CAT server stays editable while connected.
        draw_cat_port_section(app);
    }
    ImGui::End();
}

} // namespace kestrane
