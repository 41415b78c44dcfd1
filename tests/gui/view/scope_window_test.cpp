// The scope window drawn headless: every state for many frames with ImGui's
// error checks as failures; the upload before the window; a click on the
// waterfall image tunes, a drag does not; the pointing hand over it.
#include "gui/view/scope_window.h"
#include "helpers/headless_imgui.h"
#include "helpers/injected_input.h"
#include "helpers/panels_probe.h"
#include "helpers/recording_texture.h"
#include "scope/waterfall.h"

#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <thread>

namespace kestrane {
namespace {

using namespace std::chrono_literals;

std::vector<std::uint8_t> sweep(std::size_t n, int phase) {
    std::vector<std::uint8_t> line(n);
    for (std::size_t i = 0; i < n; ++i) line[i] = static_cast<std::uint8_t>((i * 3 + phase) % 200);
    return line;
}

class ScopeWindow : public ::testing::Test {
  protected:
    test_support::HeadlessImGui imgui_;
    AppState app = test_support::quiet_app();
    test_support::RecordingTexture gpu;

    void SetUp() override {
        app.scope.show_window = true;
        app.scope.gpu = &gpu;
        app.scope.image.assign(475 * 100 * 4, 0);
        // The first upload may go at once.
        app.scope.last_upload -= 1s;
    }

    void frame(ImVec2 mouse = ImVec2(-FLT_MAX, -FLT_MAX), bool down = false) {
        ImGuiIO& io = ImGui::GetIO();
        io.MousePos = mouse;
        io.MouseDown[0] = down;
        ImGui::NewFrame();
        ImGui::SetNextWindowPos(ImVec2(20, 20), ImGuiCond_FirstUseEver);
        draw_scope_tool_window(app);
        test_support::fail_on_unclosed_scopes();
        ImGui::Render();
    }

    // The texture coordinates the waterfall was drawn with in the last frame, as (u, v) corners.
    std::optional<ImRect> image_uv() const { return image_vertices(&ImDrawVert::uv); }
    // Where the waterfall texture was drawn in the last frame.
    std::optional<ImRect> image_rect() const { return image_vertices(&ImDrawVert::pos); }

    std::optional<ImRect> image_vertices(ImVec2 ImDrawVert::*field) const {
        const ImDrawData* data = ImGui::GetDrawData();
        if (!app.scope.texture) return std::nullopt;
        const auto id = reinterpret_cast<ImTextureID>(static_cast<std::intptr_t>(*app.scope.texture));
        for (int l = 0; l < data->CmdListsCount; ++l) {
            const ImDrawList* list = data->CmdLists[l];
            for (const ImDrawCmd& cmd : list->CmdBuffer) {
                if (cmd.TextureId != id || cmd.ElemCount == 0) continue;
                ImRect rect(FLT_MAX, FLT_MAX, -FLT_MAX, -FLT_MAX);
                for (unsigned i = 0; i < cmd.ElemCount; ++i) {
                    const ImDrawVert& v = list->VtxBuffer[cmd.VtxOffset + list->IdxBuffer[cmd.IdxOffset + i]];
                    rect.Add(v.*field);
                }
                return rect;
            }
        }
        return std::nullopt;
    }
};

TEST_F(ScopeWindow, EveryStateDrawsForManyFramesWithoutImGuiErrors) {
    struct State {
        const char* name;
        std::function<void(AppState&)> set;
        ImVec2 display;
        std::size_t line_points; // pushed before every frame; 0: none
    };
    const State states[] = {
        {"disconnected, nothing received", [](AppState&) {}, {1300, 900}, 0},
        {"streaming", [](AppState& a) { a.scope.enabled = true; }, {1300, 900}, 475},
        {"narrow screen", [](AppState&) {}, {320, 240}, 475},
        {"a one-point line", [](AppState&) {}, {1300, 900}, 1},
        {"a very wide line", [](AppState& a) { a.scope.waterfall_palette = 9; }, {1300, 900}, 4000},
    };
    for (const State& state : states) {
        SCOPED_TRACE(state.name);
        // Streaming needs a link: its probe also shows that a pointer passing over
        // the window without a click sends the radio nothing.
        std::optional<test_support::CommandProbe> probe;
        if (std::string(state.name) == "streaming") probe.emplace(app);
        state.set(app);
        ImGui::GetIO().DisplaySize = state.display;
        int phase = 0;
        for (float y = 0; y < state.display.y; y += 23)
            for (float x = 0; x < state.display.x; x += 97) {
                if (state.line_points) push_line(app.scope, sweep(state.line_points, ++phase));
                frame(ImVec2(x, y));
            }
        // With the colour section open (its header is the window's first collapsing header).
        ImGuiWindow* window = ImGui::FindWindowByName("Analyseur de Spectre & Waterfall");
        ASSERT_NE(window, nullptr);
        window->StateStorage.SetInt(window->GetID("⚙ Réglages Cascade & Couleurs"), 1);
        for (int i = 0; i < 20; ++i) frame(ImVec2(40.0f + i * 20, 60.0f + i * 10));
        EXPECT_EQ(GImGui->CurrentWindowStack.Size, 0);
        EXPECT_TRUE(app.scope.show_window);
        if (state.line_points) {
            EXPECT_TRUE(app.scope.texture.has_value());
        }
        if (probe) {
            EXPECT_TRUE(probe->drain().empty());
        }
        app = test_support::quiet_app();
        SetUp();
    }
}

TEST_F(ScopeWindow, UploadsBeforeDrawingAndShowsTheImageAtItsProportions) {
    frame();
    // Before the first upload nothing follows the waterfall label; the first frame uploads.
    ASSERT_EQ(gpu.uploads.size(), 1u);
    frame();
    const auto rect = image_rect();
    ASSERT_TRUE(rect);
    // 475 x 100 in a window 495 wide: the width limit governs, the height follows.
    EXPECT_NEAR(rect->GetWidth() / rect->GetHeight(), 4.75f, 0.01f);
    EXPECT_LT(rect->GetHeight(), 120.0f);
    // Nothing changed: no second upload.
    frame();
    EXPECT_EQ(gpu.uploads.size(), 1u);
    // Hidden: lines are taken but nothing is uploaded.
    app.scope.show_window = false;
    push_line(app.scope, sweep(475, 1));
    app.scope.last_upload -= 1s;
    frame();
    EXPECT_EQ(gpu.uploads.size(), 1u);
    app.scope.show_window = true;
    frame();
    ASSERT_EQ(gpu.uploads.size(), 2u);

    // Lines and frames: the texture drawn from the top the window gives it, one
    // whole height down and wrapping, is the picture a whole redraw makes.
    for (int i = 2; i < 140; ++i) {
        push_line(app.scope, sweep(475, i));
        if (i % 3 == 0) continue; // sometimes two lines between frames
        app.scope.last_upload -= 1s;
        frame();
        const auto uv = image_uv();
        ASSERT_TRUE(uv);
        EXPECT_FLOAT_EQ(uv->GetHeight(), 1.0f);
        const int top = static_cast<int>(std::lround(uv->Min.y * 100.0f));
        ScopeState whole = app.scope;
        render_waterfall(whole);
        ASSERT_EQ(gpu.shown(top), whole.image) << "after line " << i;
    }
    EXPECT_FALSE(gpu.uploads.back().whole) << "a line is one row";
}

TEST_F(ScopeWindow, AClickTunesADragDoesNotAndTheCursorIsAHand) {
    test_support::CommandProbe probe(app);
    frame();
    frame();
    const auto rect = image_rect();
    ASSERT_TRUE(rect);
    const float y = rect->GetCenter().y;
    auto at = [&](float fraction) { return ImVec2(rect->Min.x + fraction * rect->GetWidth(), y); };

    frame(at(0.3f));
    EXPECT_EQ(ImGui::GetMouseCursor(), ImGuiMouseCursor_Hand);
    frame(at(0.3f), true);
    frame(at(0.3f), false);
    EXPECT_EQ(app.radio.active().hz, 14064000u);
    const std::vector<RadioCommand> tuned = {cmd::SetFrequency{14064000}};
    EXPECT_EQ(probe.drain(), tuned);

    // Pressed at 20 %, released at 60 %: a drag, no tuning.
    frame(at(0.2f));
    frame(at(0.2f), true);
    frame(at(0.4f), true);
    frame(at(0.6f), true);
    frame(at(0.6f), false);
    EXPECT_EQ(app.radio.active().hz, 14064000u);
    EXPECT_TRUE(probe.drain().empty());

    // Off the image: the ordinary arrow.
    frame(ImVec2(rect->Min.x + 10, rect->Max.y + 30));
    EXPECT_NE(ImGui::GetMouseCursor(), ImGuiMouseCursor_Hand);
}

TEST_F(ScopeWindow, ValuesTypedIntoTheSlidersAreHeldToTheirRanges) {
    ImGuiIO& io = ImGui::GetIO();
    io.KeyMap[ImGuiKey_Enter] = 2;
    frame();
    ImGuiWindow* window = ImGui::FindWindowByName("Analyseur de Spectre & Waterfall");
    ASSERT_NE(window, nullptr);
    window->StateStorage.SetInt(window->GetID("⚙ Réglages Cascade & Couleurs"), 1);
    frame();
    struct Case {
        const char* slider;
        const char* typed;
        float ScopeState::*value;
        float held;
    };
    const Case cases[] = {
        {"##waterfall_offset", "-500", &ScopeState::waterfall_offset, 0.0f},
        {"##waterfall_offset", "9999", &ScopeState::waterfall_offset, 150.0f},
        {"##waterfall_gain", "0", &ScopeState::waterfall_gain, 0.5f},
        {"##waterfall_gain", "80", &ScopeState::waterfall_gain, 5.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.slider) + " typed " + c.typed);
        const auto at = test_support::locate_item([this] { frame(ImGui::GetIO().MousePos); }, window,
                                                  window->GetID(c.slider));
        ASSERT_TRUE(at);
        // Ctrl+click opens the slider's number field, its text selected.
        io.KeyCtrl = true;
        frame(*at);
        frame(*at, true);
        frame(*at);
        io.KeyCtrl = false;
        io.AddInputCharactersUTF8(c.typed);
        frame(*at);
        io.KeysDown[2] = true;
        frame(*at);
        io.KeysDown[2] = false;
        frame();
        EXPECT_EQ(app.scope.*c.value, c.held);
    }
}

TEST_F(ScopeWindow, TheCloseButtonHidesTheWindow) {
    frame();
    ImGuiWindow* window = ImGui::FindWindowByName("Analyseur de Spectre & Waterfall");
    ASSERT_NE(window, nullptr);
    const float size = ImGui::GetFrameHeight();
    const ImVec2 close(window->Pos.x + window->Size.x - size * 0.5f - ImGui::GetStyle().FramePadding.x,
                       window->Pos.y + size * 0.5f);
    frame(close);
    frame(close, true);
    frame(close, false);
    EXPECT_FALSE(app.scope.show_window);
    EXPECT_EQ(window->Size.x, 495.0f);
}

} // namespace
} // namespace kestrane
