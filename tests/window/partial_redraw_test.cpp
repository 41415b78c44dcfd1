// The real window under Xvfb with Mesa's software OpenGL, drawing only what each
// frame changes: after every frame of an operator's sequence (meters moving, a
// digit changing, a tool window opened, dragged and closed, a tooltip, a combo
// list, the scope streaming, the window resized past its first size and back)
// the window's pixels, read back from the X server, equal the same frame drawn whole.
#define GL_GLEXT_PROTOTYPES
#include "gui/view/panels.h"
#include "helpers/isolated.h"
#include "helpers/panels_probe.h"
#include "helpers/x_server.h"
#include "render/partial_redraw.h"
#include "scope/waterfall.h"
#include "window/app_window.h"

#include <GL/gl.h>
#include <GL/glext.h>
#include <GLFW/glfw3.h>
#include <backends/imgui_impl_opengl3.h>
#include <gtest/gtest.h>
#include <imgui.h>

#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

// Last: Xlib's macros (None, Bool) would break the headers above.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

extern "C" Window glfwGetX11Window(GLFWwindow* window);
extern "C" Display* glfwGetX11Display(void);

namespace kestrane {
namespace {

using namespace std::chrono_literals;

struct Picture {
    int width = 0, height = 0;
    std::vector<unsigned char> rgb; // rows from the top

    // How many pixels differ, and the first of them.
    std::string compare(const Picture& other) const {
        if (width != other.width || height != other.height) return "sizes differ";
        long long differ = 0;
        std::ostringstream first;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                const std::size_t i = (static_cast<std::size_t>(y) * width + x) * 3;
                if (rgb[i] == other.rgb[i] && rgb[i + 1] == other.rgb[i + 1] &&
                    rgb[i + 2] == other.rgb[i + 2])
                    continue;
                if (differ++ == 0)
                    first << " first at (" << x << ", " << y << "): " << +rgb[i] << "," << +rgb[i + 1] << ","
                          << +rgb[i + 2] << " instead of " << +other.rgb[i] << "," << +other.rgb[i + 1] << ","
                          << +other.rgb[i + 2];
            }
        return differ == 0 ? "" : std::to_string(differ) + " pixels differ;" + first.str();
    }
};

// What the X server shows in the window.
Picture window_pixels(GLFWwindow* window, int width, int height) {
    Picture picture{width, height, std::vector<unsigned char>(static_cast<std::size_t>(width) * height * 3)};
    Display* display = glfwGetX11Display();
    XImage* image = XGetImage(display, glfwGetX11Window(window), 0, 0, static_cast<unsigned>(width),
                              static_cast<unsigned>(height), AllPlanes, ZPixmap);
    if (!image) return {};
    auto channel = [](unsigned long pixel, unsigned long mask) {
        int shift = 0;
        while (mask && !(mask & 1)) mask >>= 1, ++shift;
        return static_cast<unsigned char>((pixel >> shift) & mask);
    };
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const unsigned long pixel = XGetPixel(image, x, y);
            unsigned char* out = &picture.rgb[(static_cast<std::size_t>(y) * width + x) * 3];
            out[0] = channel(pixel, image->red_mask);
            out[1] = channel(pixel, image->green_mask);
            out[2] = channel(pixel, image->blue_mask);
        }
    XDestroyImage(image);
    return picture;
}

// The same frame drawn whole, as the full-redraw path draws it, in the window's
// own back buffer: what the buffer held is kept aside and put back exactly, so
// the frames drawn only where they change go on from it.
class WholeFrame {
  public:
    WholeFrame(int width, int height) : width_(width), height_(height) {
        glGenTextures(1, &texture_);
        glBindTexture(GL_TEXTURE_2D, texture_);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        glBindTexture(GL_TEXTURE_2D, 0);
        glGenFramebuffers(1, &framebuffer_);
        glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture_, 0);
        complete_ = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
    }
    ~WholeFrame() {
        glDeleteFramebuffers(1, &framebuffer_);
        glDeleteTextures(1, &texture_);
    }
    WholeFrame(const WholeFrame&) = delete;
    WholeFrame& operator=(const WholeFrame&) = delete;
    bool complete() const { return complete_; }

    Picture draw(ImDrawData* frame) const {
        copy(0, framebuffer_); // the back buffer, aside
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glViewport(0, 0, width_, height_);
        glDisable(GL_SCISSOR_TEST);
        glClearColor(kMainPanelBackground.r / 255.0f, kMainPanelBackground.g / 255.0f,
                     kMainPanelBackground.b / 255.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        ImGui_ImplOpenGL3_RenderDrawData(frame);
        Picture picture{width_, height_,
                        std::vector<unsigned char>(static_cast<std::size_t>(width_) * height_ * 3)};
        std::vector<unsigned char> rows(picture.rgb.size());
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadBuffer(GL_BACK);
        glReadPixels(0, 0, width_, height_, GL_RGB, GL_UNSIGNED_BYTE, rows.data());
        copy(framebuffer_, 0); // and back
        const std::size_t row = static_cast<std::size_t>(width_) * 3;
        for (int y = 0; y < height_; ++y)
            std::copy_n(&rows[static_cast<std::size_t>(height_ - 1 - y) * row], row, &picture.rgb[y * row]);
        return picture;
    }

  private:
    void copy(GLuint from, GLuint to) const {
        glBindFramebuffer(GL_READ_FRAMEBUFFER, from);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, to);
        if (from == 0) glReadBuffer(GL_BACK);
        if (to == 0) glDrawBuffer(GL_BACK);
        glBlitFramebuffer(0, 0, width_, height_, 0, 0, width_, height_, GL_COLOR_BUFFER_BIT, GL_NEAREST);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
    }

    int width_, height_;
    GLuint texture_ = 0, framebuffer_ = 0;
    bool complete_ = false;
};

std::vector<std::uint8_t> sweep(int phase) {
    std::vector<std::uint8_t> line(475);
    for (std::size_t i = 0; i < line.size(); ++i)
        line[i] = static_cast<std::uint8_t>((i * 7 + static_cast<std::size_t>(phase) * 13) % 160);
    return line;
}

class DamagedFrames : public ::testing::Test {
  protected:
    // Larger than the window, so that it can grow.
    test_support::XServer x_{"2560x1600x24"};
    AppState app_ = test_support::quiet_app();
    std::unique_ptr<AppWindow> window_;
    std::unique_ptr<WholeFrame> whole_;
    std::optional<test_support::CommandProbe> link_;
    int frames_ = 0;
    long long pixels_compared_ = 0;
    int width_ = kWindowWidth, height_ = kWindowHeight;

    void SetUp() override {
        ASSERT_FALSE(x_.display().empty()) << "Xvfb did not start";
        ASSERT_FALSE(test_support::shell("command -v xdotool").empty()) << "xdotool is missing";
        setenv("DISPLAY", x_.display().c_str(), 1);
        setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
    }
    void TearDown() override {
        whole_.reset();
        window_.reset();
    }

    void open(bool whole_frames) {
        ASSERT_EQ(AppWindow::open(window_, whole_frames), std::nullopt);
        window_->attach(app_);
        whole_ = std::make_unique<WholeFrame>(kWindowWidth, kWindowHeight);
        ASSERT_TRUE(whole_->complete());
        // The window shows, at the top left of a screen without a window manager.
        for (int i = 0; i < 20; ++i) window_->wait_events(0.02);
    }

    // The pointer moved by the X server, as an operator's hand would.
    void pointer(const std::string& actions) {
        x_.run("xdotool " + actions);
        for (int i = 0; i < 5; ++i) window_->wait_events(0.01);
    }

    // One frame through the window's path, then checked against the same frame drawn whole.
    void frame(const std::string& what) {
        SCOPED_TRACE(what + ", frame " + std::to_string(frames_));
        window_->wait_events(0);
        window_->frame([&] { draw_frame(app_); });
        ++frames_;
        const Picture expected = whole_->draw(ImGui::GetDrawData());
        const Picture shown = window_pixels(window_->handle(), width_, height_);
        ASSERT_EQ(shown.compare(expected), "");
        pixels_compared_ += static_cast<long long>(shown.width) * shown.height;
    }
    void frames(int n, const std::string& what) {
        for (int i = 0; i < n && !HasFatalFailure(); ++i) frame(what);
    }

    // The window resized by another client, as a window manager does; its new size
    // taken in once the server reports it.
    void resize(int width, int height) {
        const std::string id = std::to_string(glfwGetX11Window(window_->handle()));
        x_.run("xdotool windowsize " + id + " " + std::to_string(width) + " " + std::to_string(height));
        const FrameInput& seen = window_->input().frame;
        for (int i = 0; i < 500 && (seen.framebuffer_width != width || seen.framebuffer_height != height);
             ++i)
            window_->wait_events(0.01);
        ASSERT_EQ(seen.framebuffer_width, width);
        ASSERT_EQ(seen.framebuffer_height, height);
        width_ = width;
        height_ = height;
        whole_ = std::make_unique<WholeFrame>(width, height);
        ASSERT_TRUE(whole_->complete());
    }

    // Frames with the scope streaming, a new sweep and S-meter reading before each.
    void streaming(int n, const std::string& what) {
        for (int i = 0; i < n && !HasFatalFailure(); ++i) {
            push_line(app_.scope, sweep(frames_));
            app_.scope.last_upload -= 1s;
            app_.radio.meter_s = static_cast<std::uint8_t>((frames_ * 37) % 241);
            frame(what);
        }
    }

    void operator_sequence() {
        frames(3, "first frames");
        // The COM window (its fields open while disconnected): opened, dragged by its
        // title, a tooltip, the baud-rate list, closed.
        app_.show_comm_window = true;
        frames(3, "COM window opened");
        pointer("mousemove --sync 150 69 mousedown 1");
        frames(2, "title pressed");
        for (int step = 1; step <= 3 && !HasFatalFailure(); ++step) {
            pointer("mousemove --sync " + std::to_string(150 + step * 60) + " " +
                    std::to_string(69 + step * 40));
            frames(2, "dragging the window");
        }
        pointer("mouseup 1");
        frames(2, "window dropped");
        // Where the window went: its parts moved 180 right and 120 down.
        pointer("mousemove --sync " + std::to_string(140 + 180) + " " + std::to_string(238 + 120));
        frames(6, "tooltip over the TCP port");
        pointer("mousemove --sync " + std::to_string(170 + 180) + " " + std::to_string(165 + 120) +
                " click 1");
        frames(4, "baud-rate list open");
        pointer("mousemove --sync 1000 800 click 1");
        frames(3, "list closed");
        app_.show_comm_window = false;
        frames(2, "COM window closed");

        link_.emplace(app_);
        for (int s = 0; s <= 240 && !HasFatalFailure(); s += 40) {
            app_.radio.meter_s = static_cast<std::uint8_t>(s);
            frame("S-meter at " + std::to_string(s));
        }
        for (std::uint64_t f : {14074000ULL, 14074010ULL, 14074100ULL, 14075100ULL, 7074000ULL}) {
            app_.radio.active().hz = app_.radio.vfo[0].hz = f;
            frame("frequency " + std::to_string(f));
        }
        app_.radio.transmitting = true;
        app_.radio.meter_po = 120;
        app_.radio.meter_swr = 30;
        frames(2, "transmitting: four meters");
        app_.radio.transmitting = false;
        frames(2, "back to receive");

        // The scope window, a new sweep before every frame.
        app_.scope.enabled = true;
        app_.scope.show_window = true;
        for (int i = 0; i < 8 && !HasFatalFailure(); ++i) {
            push_line(app_.scope, sweep(i));
            app_.scope.last_upload -= 1s; // each frame uploads
            frame("scope streaming, sweep " + std::to_string(i));
        }
        app_.scope.show_window = false;
        frames(2, "scope window closed");
    }
};

// In a child process: Mesa's driver, unloaded at its exit, leaves blocks the leak
// checker would report (the damage code is leak-checked by the headless tests).
TEST_F(DamagedFrames, EveryFrameShowsWhatAWholeRedrawShows) {
    test_support::isolated([&] {
        open(false);
        ASSERT_EQ(window_->redraw_path(), RedrawPath::damaged) << "Mesa's GLX_MESA_copy_sub_buffer not found";
        operator_sequence();
        EXPECT_GT(frames_, 50);
    });
}

// Resized as an operator drags a corner, maximises and gives the size back: every
// frame at every size shows what a whole redraw at that size shows.
TEST_F(DamagedFrames, EveryFrameAfterAResizeShowsWhatAWholeRedrawShows) {
    test_support::isolated([&] {
        open(false);
        ASSERT_EQ(window_->redraw_path(), RedrawPath::damaged) << "Mesa's GLX_MESA_copy_sub_buffer not found";
        link_.emplace(app_);
        app_.scope.enabled = true;
        app_.scope.show_window = true;
        streaming(3, "first size");
        struct Step {
            int width, height, frames;
        };
        // Dragged past the first size, a frame between some steps and none between
        // others; the whole screen; the smallest size; grown again.
        constexpr Step kSteps[] = {{1320, 920, 2},  {1340, 935, 0},  {1365, 950, 1}, {1410, 990, 2},
                                   {1300, 900, 2},  {2560, 1600, 4}, {950, 600, 3},  {1250, 860, 0},
                                   {1700, 1100, 3}, {1701, 1101, 2}, {2000, 1300, 3}};
        for (const Step& step : kSteps) {
            if (HasFatalFailure()) break;
            const std::string size = std::to_string(step.width) + "x" + std::to_string(step.height);
            ASSERT_NO_FATAL_FAILURE(resize(step.width, step.height));
            if (step.frames == 0) continue;
            streaming(step.frames, "streaming at " + size);
            app_.show_comm_window = !app_.show_comm_window;
            frames(2, "COM window toggled at " + size);
        }
        EXPECT_EQ(window_->redraw_path(), RedrawPath::damaged) << "fell back to whole frames";
    });
}

// The reference itself: the whole-window path shows the same as the offscreen buffer.
TEST_F(DamagedFrames, WholeFramesAreTheReference) {
    test_support::isolated([&] {
        open(true);
        ASSERT_EQ(window_->redraw_path(), RedrawPath::whole);
        frames(3, "whole frames");
        link_.emplace(app_);
        app_.radio.meter_s = 120;
        app_.show_comm_window = true;
        frames(3, "whole frames, connected");
    });
}

} // namespace
} // namespace kestrane
