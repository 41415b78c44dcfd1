// The one native window: GLFW with an OpenGL 3 context, Dear ImGui on its GLFW
// and OpenGL 3 backends, the fonts, and the input watch that tells the redraw
// loop whether a wake-up brought input.
#pragma once

#include "glfw_frame_input.h"
#include "gui/app/app_state.h"
#include "wake_requester.h"

#include <memory>
#include <optional>
#include <string>

struct GLFWwindow;

namespace kestrane {

class GlWaterfallTexture;
class PartialRedraw;

// How frames reach the screen, chosen when the window opens.
enum class RedrawPath {
    whole,   // clear, draw everything, swap
    damaged, // draw and show only what changed since the last frame
};

inline constexpr int kWindowWidth = 1300;
inline constexpr int kWindowHeight = 900;
inline constexpr int kWindowMinWidth = 950;
inline constexpr int kWindowMinHeight = 600;

// What the window's callbacks saw since the loop last looked.
struct InputWatch {
    AppState* app = nullptr; // for the focus loss and the release of Space
    bool input = false;
    // The window's pixels may be gone (first show, expose, resize, iconify):
    // the next frame is drawn whole.
    bool exposed = true;
    // Kept from the callbacks: asking the X server costs a round trip each time.
    bool minimised = false;
    FrameInput frame;
    bool take_input() {
        const bool seen = input;
        input = false;
        return seen;
    }
};

class AppWindow {
  public:
    // Opens the window, or returns the reason it could not. Frames are drawn
    // where they changed when the driver allows it, unless `whole_frames`.
    static std::optional<std::string> open(std::unique_ptr<AppWindow>& out, bool whole_frames = false);
    ~AppWindow();
    AppWindow(const AppWindow&) = delete;
    AppWindow& operator=(const AppWindow&) = delete;

    GLFWwindow* handle() const { return window_; }
    const std::shared_ptr<WakeRequester>& wake() const { return wake_; }
    InputWatch& input() { return input_; }
    RedrawPath redraw_path() const { return partial_ ? RedrawPath::damaged : RedrawPath::whole; }

    // The focus and key callbacks unkey a transmitter held by Space on this record; its
    // waterfall uploads into this window's texture until the window goes.
    void attach(AppState& app);

    bool should_close() const;
    bool iconified() const;
    // Sleeps until an event comes or `seconds` pass (0: just polls).
    void wait_events(double seconds);
    // One frame: the ImGui frame around `draw`, then render and swap.
    template <class Draw> void frame(Draw&& draw) {
        begin_frame();
        draw();
        end_frame();
    }
    void hide();

  private:
    AppWindow() = default;
    void begin_frame();
    void end_frame();

    GLFWwindow* window_ = nullptr;
    bool glfw_ready_ = false;
    bool imgui_ready_ = false;
    bool glfw_backend_ready_ = false;
    bool gl_backend_ready_ = false;
    std::shared_ptr<WakeRequester> wake_ = std::make_shared<WakeRequester>();
    InputWatch input_;
    std::unique_ptr<GlWaterfallTexture> waterfall_texture_;
    std::unique_ptr<GlWaterfallTexture> spectrum_texture_;
    std::unique_ptr<PartialRedraw> partial_;
    // The size the driver's back buffer took at the last swap; display errors seen then.
    int buffer_width_ = 0, buffer_height_ = 0;
    unsigned long errors_seen_ = 0;
    // Refused requests after which the damaged path is given up for whole frames.
    static constexpr unsigned long kErrorsBeforeWholeFrames = 10;
};

} // namespace kestrane
