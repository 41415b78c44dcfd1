// ImGui's per-frame input from what GLFW's callbacks already told us, in place
// of the GLFW backend's NewFrame: that one asks the X server for the window and
// framebuffer sizes, the focus and the pointer on every frame (four round
// trips) and sets the cursor each time. The backend's callbacks (keys, text,
// buttons, wheel, focus events) stay installed.
#pragma once

#include <imgui.h>

#include <array>
#include <memory>
#include <optional>

struct GLFWwindow;
struct GLFWcursor;

namespace kestrane {

struct CursorDeleter {
    void operator()(GLFWcursor* cursor) const;
};
using Cursor = std::unique_ptr<GLFWcursor, CursorDeleter>;

// Kept up to date by the window's callbacks.
struct FrameInput {
    int window_width = 0, window_height = 0;
    int framebuffer_width = 0, framebuffer_height = 0;
    bool focused = false;
    bool pointer_inside = false;
    double pointer_x = 0, pointer_y = 0;
    // Pressed since the last frame: a click shorter than a frame still counts.
    std::array<bool, ImGuiMouseButton_COUNT> just_pressed{};
    std::array<bool, ImGuiMouseButton_COUNT> held{};
    std::array<Cursor, ImGuiMouseCursor_COUNT> cursors;
    std::optional<ImGuiMouseCursor> cursor_shown; // none yet: the first frame sets it
    double time = 0;
};

// The pointer as ImGui sees it: where it is while inside the window or while a
// button held from inside drags it out; nowhere otherwise, so nothing stays hovered.
ImVec2 imgui_pointer(const FrameInput& input);

// The state GLFW holds at the window's opening, and the cursors.
void start_frame_input(FrameInput& input, GLFWwindow* window);
void stop_frame_input(FrameInput& input);

void frame_input_button(FrameInput& input, int button, int action);

// Fills ImGui's io for the next frame from `input`; the cursor changes only when ImGui asks another.
void new_glfw_frame(FrameInput& input, GLFWwindow* window);

} // namespace kestrane
