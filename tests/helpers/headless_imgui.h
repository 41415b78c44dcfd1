// A Dear ImGui context without a screen for the view tests: a fixed display, no
// .ini file, 60 frames a second and a built font atlas (the window's own fonts,
// or ImGui's default one). Declare it first in a fixture so it outlives the rest.
#pragma once

#include "gui/view/fonts.h"

#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <cstdarg>
#include <cstdio>

namespace kestrane::test_support {

class HeadlessImGui {
  public:
    explicit HeadlessImGui(ImVec2 display = ImVec2(1300, 900), bool window_fonts = true)
        : context_(ImGui::CreateContext()) {
        ImGuiIO& io = ImGui::GetIO();
        io.DisplaySize = display;
        io.IniFilename = nullptr;
        io.DeltaTime = 1.0f / 60.0f;
        if (window_fonts) {
            load_fonts(io);
            finish_font_atlas(io); // builds the atlas texture data
        } else {
            unsigned char* pixels = nullptr;
            int width = 0, height = 0;
            io.Fonts->GetTexDataAsRGBA32(&pixels, &width, &height);
        }
    }
    ~HeadlessImGui() { ImGui::DestroyContext(context_); }
    HeadlessImGui(const HeadlessImGui&) = delete;
    HeadlessImGui& operator=(const HeadlessImGui&) = delete;

  private:
    ImGuiContext* context_;
};

inline void fail_with_imgui_error(void*, const char* fmt, ...) {
    char text[512];
    va_list args;
    va_start(args, fmt);
    std::vsnprintf(text, sizeof text, fmt, args);
    va_end(args);
    ADD_FAILURE() << "ImGui: " << text;
}

// Whatever the frame's drawing left open is reported as a test failure and closed,
// instead of failing ImGui's assertions at the end of the frame. Call before Render.
inline void fail_on_unclosed_scopes() {
    ImGui::ErrorCheckEndFrameRecover(fail_with_imgui_error);
}

} // namespace kestrane::test_support
