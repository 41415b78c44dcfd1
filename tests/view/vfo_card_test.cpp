// The VFO card and the keyboard shortcuts driven headless by real mouse and key
// input: clicks land on the widgets the operator sees.
#include "gui/view/fonts.h"
#include "gui/view/panels.h"

#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <cfloat>
#include <functional>
#include <optional>
#include <vector>

namespace kestrane {
namespace {

using Commands = std::vector<RadioCommand>;

constexpr int kSpaceKey = 32;
constexpr float kCardWidth = 420.0f;

// Fixture that drives the VFO card with simulated mouse and keyboard input in a fixed ImGui
// window, and collects the radio commands the card sends.
class VfoCard : public ::testing::Test {
  protected:
    // The font atlas's pixels are built before finish_font_atlas, so the first NewFrame finds a
    // built atlas.
    void SetUp() override {
        context_ = ImGui::CreateContext();
        ImGuiIO& io = ImGui::GetIO();
        io.DisplaySize = ImVec2(1300, 900);
        io.IniFilename = nullptr;
        io.DeltaTime = 1.0f / 60.0f;
        io.KeyMap[ImGuiKey_Space] = kSpaceKey;
        load_fonts(io);
        unsigned char* pixels = nullptr;
        int width = 0, height = 0;
        io.Fonts->GetTexDataAsRGBA32(&pixels, &width, &height);
        finish_font_atlas(io);

        // A connected link with a live sender makes the card's actions queue commands; the
        // receiver is kept so drain can read them back.
        auto [sender, receiver] = make_channel<RadioCommand>();
        app.link.connected = true;
        app.link.command_sender = sender;
        commands_.emplace(std::move(receiver));
        app.last_user_action = Clock::now() - std::chrono::hours(1);
    }
    void TearDown() override { ImGui::DestroyContext(context_); }

    // Reads commands until try_recv returns no Value, so each call returns only the commands
    // queued since the previous drain.
    Commands drain() {
        Commands out;
        for (auto got = commands_->try_recv(); got.status == RecvStatus::Value; got = commands_->try_recv())
            out.push_back(*got.value);
        return out;
    }

    // One frame of the card in a fixed window, with the pointer at `mouse`.
    void frame(ImVec2 mouse, bool button_down = false) {
        ImGuiIO& io = ImGui::GetIO();
        io.MousePos = mouse;
        io.MouseDown[0] = button_down;
        ImGui::NewFrame();
        ImGui::SetNextWindowPos(ImVec2(0, 0));
        ImGui::SetNextWindowSize(ImVec2(kCardWidth, 880));
        ImGui::Begin("card", nullptr, ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoDecoration);
        ImGuiContext& g = *GImGui;
        // The stack sizes are saved before the card is drawn and checked after it, so every
        // colour, style var and font the card pushes must also be popped.
        const int colours = g.ColorStack.Size, vars = g.StyleVarStack.Size, fonts = g.FontStack.Size;
        draw_vfo_card(app);
        EXPECT_EQ(g.ColorStack.Size, colours);
        EXPECT_EQ(g.StyleVarStack.Size, vars);
        EXPECT_EQ(g.FontStack.Size, fonts);
        // Read before End, while the card is the current window; handle_shortcuts runs after End
        // and uses this flag.
        app.vfo_hovered = ImGui::IsWindowHovered();
        ImGui::End();
        handle_shortcuts(app);
        ImGui::Render();
    }

    // The id a widget of the card gets, as seen from inside the window.
    ImGuiID id_of(const char* label, std::optional<int> push = std::nullopt) {
        // Runs a frame of its own so the id is hashed on the card window's ID stack; push repeats
        // the card's PushID, e.g. a digit index from 0 to 7.
        ImGui::NewFrame();
        ImGui::Begin("card");
        if (push) ImGui::PushID(*push);
        const ImGuiID id = ImGui::GetID(label);
        if (push) ImGui::PopID();
        ImGui::End();
        ImGui::Render();
        return id;
    }

    // Where the pointer hovers the widget `id`: a grid walk over the card.
    std::optional<ImVec2> locate(ImGuiID id) {
        // Each grid point, 4 points down and 6 across, costs one whole frame; returns nullopt if
        // nothing above y 700 hovers the id.
        for (float y = 4; y < 700; y += 4)
            for (float x = 4; x < kCardWidth; x += 6) {
                frame(ImVec2(x, y));
                if (GImGui->HoveredId == id) return ImVec2(x, y);
            }
        return std::nullopt;
    }

    // A press frame and then a release frame at the same point; ImGui buttons act on the release,
    // so both frames are needed.
    void click(ImVec2 at) {
        frame(at, true);
        frame(at, false);
    }

    AppState app;
    ImGuiContext* context_ = nullptr;
    std::optional<Receiver<RadioCommand>> commands_;
};

// Digit 0 is the leftmost and sets a 10 MHz step, digit 7 sets a 1 Hz step, and choosing a step
// sends no command.
TEST_F(VfoCard, ClickOnTheFirstDigitMakesTheStepTenMegahertz) {
    const auto at = locate(id_of("##digit", 0));
    ASSERT_TRUE(at);
    click(*at);
    EXPECT_EQ(app.vfo_step, 10000000u);
    const auto last = locate(id_of("##digit", 7));
    ASSERT_TRUE(last);
    EXPECT_GT(last->x, at->x);
    click(*last);
    EXPECT_EQ(app.vfo_step, 1u);
    EXPECT_TRUE(drain().empty());
}

TEST_F(VfoCard, SplitAndTheVfoButtonsAct) {
    const auto split = locate(id_of("SPLIT"));
    ASSERT_TRUE(split);
    click(*split);
    EXPECT_TRUE(app.split_active);

    app.frequency_b = 21200000;
    const auto activate_b = locate(id_of("Activer##vfo_b"));
    ASSERT_TRUE(activate_b);
    click(*activate_b);
    EXPECT_EQ(app.active_vfo, 1);
    EXPECT_EQ(app.frequency, 21200000u);

    const auto swap = locate(id_of("A / B"));
    ASSERT_TRUE(swap);
    click(*swap);
    EXPECT_EQ(app.active_vfo, 0);
    // The commands arrive in the same order as the three clicks.
    EXPECT_EQ(drain(), (Commands{cmd::SetSplit{true}, cmd::SelectVfo{1}, cmd::SwapVfo{}}));
}

TEST_F(VfoCard, DraggingTheKnobTunes) {
    const auto knob = locate(id_of("##knob"));
    ASSERT_TRUE(knob);
    app.vfo_step = 1000;
    frame(*knob, true);
    frame(ImVec2(knob->x + 12, knob->y), true); // 12 points right: two steps
    frame(ImVec2(knob->x + 12, knob->y), false);
    // From the starting 14074000 Hz, two steps of 1000 Hz give 14076000 Hz, and only one
    // SetFrequency is queued for the whole drag.
    EXPECT_EQ(app.frequency, 14076000u);
    EXPECT_FLOAT_EQ(app.knob_drag, 2.0f);
    EXPECT_EQ(drain(), (Commands{cmd::SetFrequency{14076000}}));
}

TEST_F(VfoCard, WheelOverTheCardTunes) {
    // This first frame sets vfo_hovered; the next frame applies one notch at the 10 Hz step, so
    // 14074000 becomes 14074010.
    frame(ImVec2(100, 100));
    ImGui::GetIO().MouseWheel = 1.0f;
    frame(ImVec2(100, 100));
    EXPECT_EQ(app.frequency, 14074010u);
    // This frame moves the pointer off the card and clears vfo_hovered before the next notch.
    frame(ImVec2(kCardWidth + 100, 100)); // off the card: the wheel does nothing
    ImGui::GetIO().MouseWheel = 1.0f;
    frame(ImVec2(kCardWidth + 100, 100));
    EXPECT_EQ(app.frequency, 14074010u);
}

TEST_F(VfoCard, HeldSpaceWithLockTogglesOnceDespiteRepeat) {
    app.tx_lock = true;
    ImGuiIO& io = ImGui::GetIO();
    io.KeysDown[kSpaceKey] = true;
    // With tx_lock set, Space toggles transmit; 120 frames at 1/60 s each are two seconds, and the
    // repeats must not toggle it again.
    for (int i = 0; i < 120; ++i) frame(ImVec2(600, 400)); // two seconds held: the key repeats
    io.KeysDown[kSpaceKey] = false;
    frame(ImVec2(600, 400));
    EXPECT_TRUE(app.transmitting);
    EXPECT_EQ(drain(), (Commands{cmd::SetPtt{true}}));
}

TEST_F(VfoCard, PushToTalkReleaseOutsideTheWindowUnkeys) {
    ImGuiIO& io = ImGui::GetIO();
    io.KeysDown[kSpaceKey] = true;
    frame(ImVec2(600, 400));
    EXPECT_TRUE(app.transmitting);
    // A position of -FLT_MAX tells ImGui there is no pointer.
    frame(ImVec2(-FLT_MAX, -FLT_MAX)); // the pointer left the window
    EXPECT_TRUE(app.transmitting);
    io.KeysDown[kSpaceKey] = false;
    frame(ImVec2(-FLT_MAX, -FLT_MAX));
    EXPECT_FALSE(app.transmitting);
    EXPECT_EQ(drain(), (Commands{cmd::SetPtt{true}, cmd::SetPtt{false}}));

    // A press from outside the window does nothing.
    io.KeysDown[kSpaceKey] = true;
    // x = 1400 lies past the 1300-wide display, so the window is not hovered.
    frame(ImVec2(1400, 400));
    EXPECT_FALSE(app.transmitting);
}

// Only the stack checks inside frame are asserted, for each step and frequency pair, including 0
// Hz and a 12-digit frequency; active_vfo follows the parity of hz.
TEST_F(VfoCard, DrawsInEveryState) {
    for (std::uint64_t step : {0ull, 1ull, 5000ull, 10000000ull, 100000000ull})
        for (std::uint64_t hz : {0ull, 30000ull, 7074000ull, 74800000ull, 123456789012ull}) {
            app.vfo_step = step;
            app.frequency = app.frequency_a = hz;
            app.active_vfo = static_cast<std::uint8_t>(hz % 2);
            app.split_active = step == 5000;
            frame(ImVec2(100, 300));
        }
}

} // namespace
} // namespace kestrane
