// The pointer and buttons ImGui gets from the callbacks' record, without asking the X server.
#include "window/glfw_frame_input.h"

#include <GLFW/glfw3.h>
#include <gtest/gtest.h>

#include <cfloat>

namespace kestrane {
namespace {

TEST(FrameInput, ThePointerCountsInsideOrWhileDraggingOut) {
    struct Case {
        const char* what;
        bool inside;
        int held_button; // -1: none
        bool seen;
    };
    const Case cases[] = {
        {"inside", true, -1, true},
        {"inside, a button held", true, ImGuiMouseButton_Left, true},
        {"gone out", false, -1, false}, // nothing stays hovered at the edge
        {"dragged out with the left button", false, ImGuiMouseButton_Left, true},
        {"dragged out with the right button", false, ImGuiMouseButton_Right, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FrameInput input;
        input.pointer_inside = c.inside;
        input.pointer_x = 321.5;
        input.pointer_y = 45.0;
        if (c.held_button >= 0) frame_input_button(input, c.held_button, GLFW_PRESS);
        const ImVec2 p = imgui_pointer(input);
        if (c.seen) {
            EXPECT_EQ(p.x, 321.5f);
            EXPECT_EQ(p.y, 45.0f);
        } else {
            EXPECT_EQ(p.x, -FLT_MAX);
            EXPECT_EQ(p.y, -FLT_MAX);
        }
    }
}

// A click that comes and goes between two frames is still a press for one frame;
// a release (a focus loss releases every button) ends the drag.
TEST(FrameInput, ButtonsKeepAShortClickAndEndTheDragOnRelease) {
    FrameInput input;
    frame_input_button(input, ImGuiMouseButton_Left, GLFW_PRESS);
    frame_input_button(input, ImGuiMouseButton_Left, GLFW_RELEASE);
    EXPECT_TRUE(input.just_pressed[ImGuiMouseButton_Left]);
    EXPECT_FALSE(input.held[ImGuiMouseButton_Left]);
    EXPECT_EQ(imgui_pointer(input).x, -FLT_MAX);

    frame_input_button(input, ImGuiMouseButton_Middle, GLFW_PRESS);
    EXPECT_TRUE(input.held[ImGuiMouseButton_Middle]);
    frame_input_button(input, ImGuiMouseButton_Middle, GLFW_RELEASE);
    EXPECT_FALSE(input.held[ImGuiMouseButton_Middle]);

    // Buttons ImGui has no place for are left out.
    for (int button : {-1, int{ImGuiMouseButton_COUNT}, GLFW_MOUSE_BUTTON_LAST})
        frame_input_button(input, button, GLFW_PRESS);
    EXPECT_EQ(imgui_pointer(input).x, -FLT_MAX);
}

} // namespace
} // namespace kestrane
