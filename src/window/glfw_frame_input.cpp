/*
 * Turns what the GLFW callbacks gather in a FrameInput into the input Dear ImGui reads each frame,
 * and applies the mouse cursor ImGui asks for. start_frame_input seeds the record from the window
 * and creates the standard cursors before the first frame. frame_input_button is fed by the button
 * callback, and new_glfw_frame runs once per frame before ImGui::NewFrame. stop_frame_input
 * destroys the cursors while GLFW still runs.
 */
#include "glfw_frame_input.h"

#include <GLFW/glfw3.h>

#include <algorithm>
#include <cfloat>
#include <cstring>

namespace kestrane {
namespace {

// GLFW 3.3's shapes, as ImGui's backend picks them; the others fall back to the arrow.
constexpr struct {
    ImGuiMouseCursor imgui;
    int glfw;
} kCursorShapes[] = {
    {ImGuiMouseCursor_Arrow, GLFW_ARROW_CURSOR},      {ImGuiMouseCursor_TextInput, GLFW_IBEAM_CURSOR},
    {ImGuiMouseCursor_ResizeNS, GLFW_VRESIZE_CURSOR}, {ImGuiMouseCursor_ResizeEW, GLFW_HRESIZE_CURSOR},
    {ImGuiMouseCursor_Hand, GLFW_HAND_CURSOR},        {ImGuiMouseCursor_ResizeAll, GLFW_ARROW_CURSOR},
    {ImGuiMouseCursor_ResizeNESW, GLFW_ARROW_CURSOR}, {ImGuiMouseCursor_ResizeNWSE, GLFW_ARROW_CURSOR},
    {ImGuiMouseCursor_NotAllowed, GLFW_ARROW_CURSOR},
};

// Keeps the shape last applied in cursor_shown, so GLFW is called only on a change. The pointer is
// hidden when ImGui wants none or draws its own, and a shape whose cursor was not created falls
// back to the arrow.
void show_cursor(FrameInput& input, GLFWwindow* window, ImGuiMouseCursor wanted) {
    if (input.cursor_shown == wanted) return;
    input.cursor_shown = wanted;
    if (wanted == ImGuiMouseCursor_None || ImGui::GetIO().MouseDrawCursor) {
        glfwSetInputMode(window, GLFW_CURSOR, GLFW_CURSOR_HIDDEN);
        return;
    }
    GLFWcursor* cursor = input.cursors[static_cast<std::size_t>(wanted)].get();
    glfwSetCursor(window, cursor ? cursor : input.cursors[ImGuiMouseCursor_Arrow].get());
    glfwSetInputMode(window, GLFW_CURSOR, GLFW_CURSOR_NORMAL);
}

} // namespace

void CursorDeleter::operator()(GLFWcursor* cursor) const {
    glfwDestroyCursor(cursor);
}

// Off the window the pointer is reported at -FLT_MAX, ImGui's position for no mouse, unless a
// button is held, so a drag leaving the window keeps following it.
ImVec2 imgui_pointer(const FrameInput& input) {
    const bool dragging = std::find(input.held.begin(), input.held.end(), true) != input.held.end();
    if (!input.pointer_inside && !dragging) return ImVec2(-FLT_MAX, -FLT_MAX);
    return ImVec2(static_cast<float>(input.pointer_x), static_cast<float>(input.pointer_y));
}

void start_frame_input(FrameInput& input, GLFWwindow* window) {
    glfwGetWindowSize(window, &input.window_width, &input.window_height);
    glfwGetFramebufferSize(window, &input.framebuffer_width, &input.framebuffer_height);
    input.focused = glfwGetWindowAttrib(window, GLFW_FOCUSED) != 0;
    input.pointer_inside = glfwGetWindowAttrib(window, GLFW_HOVERED) != 0;
    glfwGetCursorPos(window, &input.pointer_x, &input.pointer_y);
    for (const auto& shape : kCursorShapes)
        input.cursors[static_cast<std::size_t>(shape.imgui)].reset(glfwCreateStandardCursor(shape.glfw));
    input.cursor_shown.reset();
}

void stop_frame_input(FrameInput& input) {
    for (Cursor& cursor : input.cursors) cursor.reset();
}

// Buttons beyond ImGui's count are ignored. just_pressed latches a press: if a button is pressed
// and released before the next frame, held ends false but the button still reads as down for one
// frame, so the click is not lost.
void frame_input_button(FrameInput& input, int button, int action) {
    if (button < 0 || button >= ImGuiMouseButton_COUNT) return;
    const auto i = static_cast<std::size_t>(button);
    if (action == GLFW_PRESS) input.just_pressed[i] = true;
    input.held[i] = action == GLFW_PRESS;
}

void new_glfw_frame(FrameInput& input, GLFWwindow* window) {
    ImGuiIO& io = ImGui::GetIO();
    io.DisplaySize = ImVec2(static_cast<float>(input.window_width), static_cast<float>(input.window_height));
    // The scale is pixels per window unit, e.g. 2600 / 1300 = 2; it is skipped at zero window
    // size, as when minimised, to avoid dividing by zero.
    if (input.window_width > 0 && input.window_height > 0)
        io.DisplayFramebufferScale =
            ImVec2(static_cast<float>(input.framebuffer_width) / static_cast<float>(input.window_width),
                   static_cast<float>(input.framebuffer_height) / static_cast<float>(input.window_height));

    // Read once per frame (the frame probe of bench/ marks frames by it).
    const double now = glfwGetTime();
    // Until a time is stored, the frame is taken to last 1/60 s.
    io.DeltaTime = input.time > 0.0 ? static_cast<float>(now - input.time) : 1.0f / 60.0f;
    input.time = now;

    for (std::size_t i = 0; i < input.held.size(); ++i) {
        io.MouseDown[i] = input.just_pressed[i] || input.held[i];
        input.just_pressed[i] = false;
    }
    // ImGui's request to move the pointer is read from io.MousePos before that field is
    // overwritten below, and it is honoured only while the window has focus.
    if (io.WantSetMousePos && input.focused)
        glfwSetCursorPos(window, static_cast<double>(io.MousePos.x), static_cast<double>(io.MousePos.y));
    io.MousePos = imgui_pointer(input);

    if (!(io.ConfigFlags & ImGuiConfigFlags_NoMouseCursorChange))
        show_cursor(input, window, ImGui::GetMouseCursor());
    std::memset(io.NavInputs, 0, sizeof io.NavInputs); // no gamepad
}

} // namespace kestrane
