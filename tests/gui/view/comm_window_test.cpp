// The communication settings window and the connection buttons, drawn headless
// and driven by injected mouse and keyboard input.
#include "gui/app/connection.h"
#include "gui/view/panels.h"
#include "helpers/headless_imgui.h"
#include "helpers/injected_input.h"
#include "helpers/pseudo_terminal.h"

#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <thread>

namespace kestrane {
namespace {

using test_support::PseudoTerminal;

// This title finds the window with FindWindowByName, and the item IDs located inside the window
// derive from it.
constexpr const char* kTitle = "Paramètres de Communication";
// These key codes are fed through io.KeyMap and io.KeysDown. 'A' is the key select_all_and_type
// presses to select a field's text; 13 is Enter for the CAT port field.
constexpr int kKeyA = 'A';
constexpr int kKeyEnter = 13;

class CommWindow : public ::testing::Test {
  protected:
    // The headless ImGui context for a 900 by 600 screen; SetUp and every frame() run against it.
    test_support::HeadlessImGui imgui_{ImVec2(900, 600), false};

    void SetUp() override {
        ImGuiIO& io = ImGui::GetIO();
        // Without this mapping, the key press injected by select_all_and_type would not reach text
        // fields.
        io.KeyMap[ImGuiKey_A] = kKeyA;
        // ImGui's log output is appended to logged_, which frame() clears and returns, so tests
        // search the text that was drawn.
        test_support::log_text_to(logged_);
        app.show_comm_window = true;
        // The tests check that a refused choice leaves this name as it is.
        app.link.port_name = "COM3";
    }
    void TearDown() override {
        // Only a test that connected has something to stop. Waiting up to two seconds lets the
        // connection end before its pseudo terminal is destroyed.
        if (app.link.connected) disconnect_and_wait(app, std::chrono::seconds(2));
    }

    // One frame of the comm window and the connection buttons in a bar of their own;
    // returns the text drawn. ImGui ends a log at the End of each window (popups
    // included), so each window starts its own and the pieces are appended.
    std::string frame() {
        logged_.clear();
        ImGui::NewFrame();
        // The bar is a fixed undecorated strip at the top left holding only a label and the
        // connection buttons.
        ImGui::SetNextWindowPos(ImVec2(0, 0));
        ImGui::SetNextWindowSize(ImVec2(900, 60));
        ImGui::Begin("bar", nullptr, ImGuiWindowFlags_NoDecoration);
        ImGui::LogToClipboard();
        ImGui::TextUnformatted("Barre");
        ImGui::SameLine();
        draw_connection_buttons(app);
        // The last item's rectangle and the bar's right content edge, in screen coordinates, let
        // tests click the link button and check its alignment.
        link_button_min_ = ImGui::GetItemRectMin();
        link_button_max_ = ImGui::GetItemRectMax();
        bar_right_ = ImGui::GetWindowPos().x + ImGui::GetWindowContentRegionMax().x;
        ImGui::End();
        // The window is pinned at (100,150) every frame, so a position found by locate stays valid
        // for the click that follows.
        ImGui::SetNextWindowPos(ImVec2(100, 150), ImGuiCond_Always);
        ImGui::LogToClipboard();
        draw_comm_window(app);
        // This ends a log left open, for instance when the window is not shown and no End ends it.
        ImGui::LogFinish();
        ImGui::Render();
        return logged_;
    }

    void click_at(ImVec2 at) {
        // The helper drives frames through frame(), so injected mouse events reach the widgets as
        // they would in the app.
        test_support::click_at([this] { frame(); }, at);
    }

    // Sweeps the pointer over a window until the item `label` is hovered.
    std::optional<ImVec2> locate(ImGuiWindow* window, const char* label) {
        // A window not yet drawn gives nullopt, so a test fails its ASSERT instead of
        // dereferencing null.
        if (window == nullptr) return std::nullopt;
        return locate(window, window->GetID(label));
    }
    // The port entries carry their index as an ID of their own.
    std::optional<ImVec2> locate_entry(ImGuiWindow* window, int index, const char* label) {
        if (window == nullptr) return std::nullopt;
        // This rebuilds the ID of an item under an integer ID: the index is hashed with the
        // window's current ID-stack top as seed, then the label is hashed with that result as
        // seed.
        return locate(window, ImHashStr(label, 0, ImHashData(&index, sizeof index, window->IDStack.back())));
    }
    std::optional<ImVec2> locate(ImGuiWindow* window, ImGuiID id) {
        return test_support::locate_item([this] { frame(); }, window, id);
    }
    std::optional<ImVec2> locate(const char* label) {
        // A new window takes its size in its first frames.
        frame();
        frame();
        return locate(ImGui::FindWindowByName(kTitle), label);
    }

    // The open combo's list window.
    ImGuiWindow* open_popup() {
        // The top of ImGui's open-popup stack is the most recently opened popup, here the combo's
        // list. The result is null when none is open.
        return GImGui->OpenPopupStack.empty() ? nullptr : GImGui->OpenPopupStack.back().Window;
    }

    void close_popups() {
        // ImGui closes an open popup when the mouse is pressed outside it.
        click_at(ImVec2(880, 580)); // empty space
    }

    void select_all_and_type(const std::string& text) {
        test_support::select_all_and_type([this] { frame(); }, kKeyA, text);
    }

    AppState app;
    std::string logged_;
    // Each frame() refreshes these values, so they describe the layout of the last frame drawn.
    ImVec2 link_button_min_, link_button_max_;
    float bar_right_ = 0;
};

TEST_F(CommWindow, NoPortListedShowsTheNoticeAndATypedPortConnects) {
    // The pseudo terminal gives a real device name that connect can open, and the test reads back
    // the bytes written to it.
    PseudoTerminal port;
    ASSERT_FALSE(port.name().empty());
    app.link.available_ports.clear();
    frame(); // a new window is measured in its first frame
    const std::string first = frame();
    EXPECT_NE(first.find("Port Série :"), std::string::npos) << first;
    EXPECT_NE(first.find("Port Manuel :"), std::string::npos);
    EXPECT_NE(first.find("Baud Rate :"), std::string::npos);
    EXPECT_NE(first.find("115200"), std::string::npos) << "the speed combo shows the rate";
    EXPECT_EQ(first.find("Aucun port détecté."), std::string::npos) << "only inside the open list";
    EXPECT_EQ(first.find("Veuillez vous déconnecter"), std::string::npos);

    const auto combo = locate("##port_cb");
    ASSERT_TRUE(combo.has_value());
    click_at(*combo);
    // Opening and closing the empty list must leave port_name as SetUp set it.
    EXPECT_NE(frame().find("Aucun port détecté."), std::string::npos);
    close_popups();
    EXPECT_EQ(app.link.port_name, "COM3");

    const auto field = locate("##port_manual");
    ASSERT_TRUE(field.has_value());
    click_at(*field);
    select_all_and_type(port.name());
    // Typing alone updates port_name; no Enter is pressed.
    EXPECT_EQ(app.link.port_name, port.name());
    close_popups();

    const std::string bar = frame();
    EXPECT_NE(bar.find(" Connecter le Transceiver "), std::string::npos) << bar;
    // This clicks the middle of the connection button captured in the last frame.
    click_at(
        ImVec2((link_button_min_.x + link_button_max_.x) / 2, (link_button_min_.y + link_button_max_.y) / 2));
    EXPECT_TRUE(app.link.connected);
    EXPECT_FALSE(app.show_comm_window) << "a successful connect closes the window";
    // The worker opened the typed port and reads the radio: the selected VFO first.
    const std::string written = port.read_for(std::chrono::milliseconds(1500));
    // rfind at position 0 checks that the bytes read begin with this seven-byte command. The
    // length is passed explicitly because the literal holds a zero byte, which would otherwise end
    // the string.
    EXPECT_EQ(written.rfind(std::string("\xFE\xFE\x94\xE0\x25\x00\xFD", 7), 0), 0u);
    EXPECT_NE(frame().find(" Déconnecter "), std::string::npos);
}

TEST_F(CommWindow, TheConnectionChoiceIsACheckbox) {
    constexpr const char* kChoice = "À la connexion, appliquer les réglages de Kestrane à la radio";
    EXPECT_NE(frame().find(kChoice), std::string::npos);
    const auto box = locate(kChoice);
    ASSERT_TRUE(box.has_value());
    EXPECT_FALSE(app.connect_pushes_settings) << "reading the radio is the default";
    click_at(*box);
    EXPECT_TRUE(app.connect_pushes_settings);
    click_at(*box);
    EXPECT_FALSE(app.connect_pushes_settings);
}

// "⏻ Éteindre" asks first: "Annuler" leaves the radio on, "Éteindre" switches it off.
TEST_F(CommWindow, SwitchingOffAsksFirst) {
    PseudoTerminal port;
    ASSERT_FALSE(port.name().empty());
    app.link.port_name = port.name();
    // connect is called directly and reports success as nullopt, so this test starts connected
    // without the window.
    ASSERT_EQ(connect(app), std::nullopt);
    app.show_comm_window = false;
    const std::string power_off("\xFE\xFE\x94\xE0\x18\x00\xFD", 7);
    // The first pass answers Annuler and must keep the link up, so the second pass can ask again
    // and answer Éteindre.
    for (const bool confirm : {false, true}) {
        SCOPED_TRACE(confirm ? "Éteindre" : "Annuler");
        frame();
        const auto power = locate(ImGui::FindWindowByName("bar"), "⏻ Éteindre");
        ASSERT_TRUE(power.has_value());
        click_at(*power);
        EXPECT_TRUE(app.link.connected) << "switched off without asking";
        // The popup opened by the click is searched only after an extra frame has drawn it.
        frame();
        EXPECT_NE(frame().find(kPowerOffQuestion), std::string::npos);
        ImGuiWindow* question =
            ImGui::FindWindowByName((std::string(kPowerOffQuestion) + "##power_off").c_str());
        const auto answer = locate(question, confirm ? "Éteindre" : "Annuler##power_on");
        ASSERT_TRUE(answer.has_value());
        click_at(*answer);
        EXPECT_FALSE(app.power_off_asked);
        EXPECT_EQ(app.link.connected, !confirm);
        frame();
        EXPECT_EQ(frame().find(kPowerOffQuestion), std::string::npos) << "the question stayed open";
    }
    // After both passes, the power-off bytes must be among what the port received.
    EXPECT_NE(port.read_for(std::chrono::milliseconds(1000)).find(power_off), std::string::npos);
}

TEST_F(CommWindow, ListedPortsAndSpeedsAreChosenFromTheLists) {
    app.link.available_ports = {"/dev/ttyUSB0", "/dev/ttyUSB1"};
    const auto port_combo = locate("##port_cb");
    ASSERT_TRUE(port_combo.has_value());
    click_at(*port_combo);
    const std::string list = frame();
    EXPECT_NE(list.find("/dev/ttyUSB1"), std::string::npos) << list;
    EXPECT_EQ(list.find("Aucun port détecté."), std::string::npos);
    // List entries are drawn under their index as an ID, so entry 1 is found by hashing index 1
    // and then the label.
    const auto entry = locate_entry(open_popup(), 1, "/dev/ttyUSB1");
    ASSERT_TRUE(entry.has_value());
    click_at(*entry);
    EXPECT_EQ(app.link.port_name, "/dev/ttyUSB1");

    const auto baud_combo = locate("##baud_cb");
    ASSERT_TRUE(baud_combo.has_value());
    click_at(*baud_combo);
    const std::string rates = frame();
    for (const char* rate : {"4800", "9600", "19200", "38400", "57600", "115200"})
        EXPECT_NE(rates.find(rate), std::string::npos) << rate;
    const auto rate = locate(open_popup(), "9600");
    ASSERT_TRUE(rate.has_value());
    click_at(*rate);
    EXPECT_EQ(app.link.baud_rate, 9600u);
}

TEST_F(CommWindow, WhileConnectedTheRowsAreInertUnderTheWarning) {
    const auto combo = locate("##port_cb");
    const auto field = locate("##port_manual");
    ASSERT_TRUE(combo && field);

    // This frame captures the combo and field positions before the state turns connected.
    app.link.connected = true; // drawn as connected; no worker is needed to draw
    const std::string shown = frame();
    EXPECT_NE(shown.find("Port Série :"), std::string::npos) << "the rows stay visible";
    EXPECT_NE(shown.find("Veuillez vous déconnecter pour modifier ces paramètres."), std::string::npos);
    click_at(*combo);
    EXPECT_EQ(frame().find("Aucun port détecté."), std::string::npos) << "the list does not open";
    click_at(*field);
    select_all_and_type("/dev/autre");
    // Neither the click nor the typing may change the port while connected.
    EXPECT_EQ(app.link.port_name, "COM3");
    // Clearing the flag keeps TearDown from disconnecting a link that was never opened.
    app.link.connected = false;
}

TEST_F(CommWindow, FailedConnectLeavesTheWindowAsItWas) {
    app.link.port_name = "/dev/kestrane-no-such-port";
    frame();
    ::testing::internal::CaptureStderr();
    click_at(
        ImVec2((link_button_min_.x + link_button_max_.x) / 2, (link_button_min_.y + link_button_max_.y) / 2));
    const std::string error = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(error.rfind("Erreur d'ouverture: ", 0), 0u) << error;
    EXPECT_FALSE(app.link.connected);
    EXPECT_TRUE(app.show_comm_window);
    const std::string shown = frame();
    EXPECT_NE(shown.find(" Connecter le Transceiver "), std::string::npos);
    EXPECT_EQ(shown.find("Erreur"), std::string::npos) << "the window shows nothing of it";
}

TEST_F(CommWindow, ConnectionButtonsEndAtTheRightEdge) {
    frame();
    // The button's right edge must sit within a pixel of the bar's content edge. The connected
    // labels differ, so two frames let that layout settle before the same check.
    EXPECT_NEAR(link_button_max_.x, bar_right_, 1.0f);
    app.link.connected = true;
    frame();
    frame();
    EXPECT_NEAR(link_button_max_.x, bar_right_, 1.0f);
    app.link.connected = false;
}

TEST_F(CommWindow, TitleBarCloseClearsTheFlag) {
    frame();
    frame();
    ImGuiWindow* window = ImGui::FindWindowByName(kTitle);
    ASSERT_NE(window, nullptr);
    // "#CLOSE" is the ID ImGui gives the title bar's close button.
    const auto close = locate(window, "#CLOSE");
    ASSERT_TRUE(close.has_value());
    click_at(*close);
    EXPECT_FALSE(app.show_comm_window);
    frame();
    // The window stays known to ImGui after closing; it is only no longer active.
    EXPECT_FALSE(ImGui::FindWindowByName(kTitle)->Active);
}

} // namespace
} // namespace kestrane

namespace kestrane {
namespace {

TEST_F(CommWindow, TheCatPortSectionShowsItsStateAndTakesTheOperatorsChoices) {
    // The setters run in order on the same app.cat, so each state builds on the one before. The
    // third keeps enabled from the second and clears its error.
    const std::vector<std::pair<std::function<void(CatPort&)>, std::string>> states = {
        {[](CatPort& c) { c.enabled = false; }, "Serveur arrêté"},
        {[](CatPort& c) {
             c.enabled = true;
             c.error = "Port 4532 déjà utilisé";
         },
         "Port 4532 déjà utilisé"},
        {[](CatPort& c) {
             c.error.clear();
             c.listening = true;
             c.clients = 3;
         },
         "En écoute sur 127.0.0.1:4532 - programmes connectés : 3"},
    };
    for (const auto& [set, text] : states) {
        set(app.cat);
        EXPECT_NE(frame().find(text), std::string::npos) << text;
    }
    // Shown whether or not the radio is connected: the port is the panel's, not the radio's.
    EXPECT_NE(frame().find("Serveur CAT partagé (protocole rigctld)"), std::string::npos);

    const auto box = locate("Serveur CAT partagé (protocole rigctld)");
    ASSERT_TRUE(box);
    // The last state left the server enabled, so the first click turns it off and the second back
    // on.
    click_at(*box);
    EXPECT_FALSE(app.cat.enabled);
    click_at(*box);
    EXPECT_TRUE(app.cat.enabled);

    // A port outside 1024-65535 is not taken; one inside is, on Enter.
    ImGuiIO& io = ImGui::GetIO();
    io.KeyMap[ImGuiKey_Enter] = kKeyEnter;
    const auto field = locate("##cat_port");
    ASSERT_TRUE(field);
    for (const auto& [typed, port] :
         std::vector<std::pair<std::string, std::uint32_t>>{{"80", 4532}, {"7001", 7001}}) {
        click_at(*field);
        select_all_and_type(typed);
        // Enter is held for one frame and released in the next, so the field sees a single press.
        io.KeysDown[kKeyEnter] = true;
        frame();
        io.KeysDown[kKeyEnter] = false;
        frame();
        EXPECT_EQ(app.cat.port, port) << typed;
    }
}

} // namespace
} // namespace kestrane
