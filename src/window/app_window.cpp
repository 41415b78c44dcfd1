#include "app_window.h"

#include "system/display_errors.h"
#include "gl_waterfall_texture.h"
#include "glfw_frame_input.h"
#include "gui/app/keys.h"
#include "gui/view/fonts.h"
#include "gui/view/panels.h"
#include "render/frame_damage.h"
#include "render/partial_redraw.h"
#include "software_rasteriser.h"
#include "sub_buffer.h"

#include <GLFW/glfw3.h>
#include <backends/imgui_impl_glfw.h>
#include <backends/imgui_impl_opengl3.h>
#include <imgui.h>

#include <cstdint>
#include <cstdio>
#include <utility>
#include <vector>

namespace kestrane {
namespace {

void report_glfw_error(int code, const char* text) {
    std::fprintf(stderr, "GLFW %d: %s\n", code, text);
}

InputWatch& watch_of(GLFWwindow* window) {
    return *static_cast<InputWatch*>(glfwGetWindowUserPointer(window));
}
void saw_input(GLFWwindow* window) {
    watch_of(window).input = true;
}

// ImGui's backend installs its own callbacks for these and calls ours after it.
void on_focus(GLFWwindow* window, int focused) {
    InputWatch& watch = watch_of(window);
    watch.input = true;
    watch.frame.focused = focused != 0;
    // Space released in another window is never seen here.
    if (!focused && watch.app) on_focus_lost(*watch.app);
}
void on_enter(GLFWwindow* window, int entered) {
    saw_input(window);
    watch_of(window).frame.pointer_inside = entered != 0;
}
void on_button(GLFWwindow* window, int button, int action, int) {
    saw_input(window);
    frame_input_button(watch_of(window).frame, button, action);
}
void on_scroll(GLFWwindow* window, double, double) {
    saw_input(window);
}
void on_key(GLFWwindow* window, int key, int, int action, int) {
    InputWatch& watch = watch_of(window);
    watch.input = true;
    if (key == GLFW_KEY_SPACE && action == GLFW_RELEASE && watch.app)
        on_space_released(*watch.app, watch.frame.pointer_inside, ImGui::GetIO().WantTextInput);
}
void on_char(GLFWwindow* window, unsigned int) {
    saw_input(window);
}
// Ours alone.
void on_cursor(GLFWwindow* window, double x, double y) {
    saw_input(window);
    watch_of(window).frame.pointer_x = x;
    watch_of(window).frame.pointer_y = y;
}
// These may have lost the window's pixels.
void saw_exposure(GLFWwindow* window) {
    watch_of(window).input = true;
    watch_of(window).exposed = true;
}
void on_refresh(GLFWwindow* window) {
    saw_exposure(window);
}
void on_framebuffer(GLFWwindow* window, int width, int height) {
    saw_exposure(window);
    watch_of(window).frame.framebuffer_width = width;
    watch_of(window).frame.framebuffer_height = height;
}
void on_size(GLFWwindow* window, int width, int height) {
    saw_exposure(window);
    watch_of(window).frame.window_width = width;
    watch_of(window).frame.window_height = height;
}
void on_iconify(GLFWwindow* window, int iconified) {
    saw_exposure(window);
    watch_of(window).minimised = iconified != 0;
}
void on_scale(GLFWwindow* window, float, float) {
    saw_exposure(window);
}
void on_moved(GLFWwindow* window, int, int) {
    saw_exposure(window);
}

void install_callbacks(GLFWwindow* window) {
    glfwSetWindowFocusCallback(window, on_focus);
    glfwSetCursorEnterCallback(window, on_enter);
    glfwSetMouseButtonCallback(window, on_button);
    glfwSetScrollCallback(window, on_scroll);
    glfwSetKeyCallback(window, on_key);
    glfwSetCharCallback(window, on_char);
    glfwSetCursorPosCallback(window, on_cursor);
    glfwSetWindowRefreshCallback(window, on_refresh);
    glfwSetFramebufferSizeCallback(window, on_framebuffer);
    glfwSetWindowSizeCallback(window, on_size);
    glfwSetWindowIconifyCallback(window, on_iconify);
    glfwSetWindowContentScaleCallback(window, on_scale);
    glfwSetWindowPosCallback(window, on_moved);
}

struct ContextVersion {
    int major, minor;
    bool core;
    const char* glsl;
};
// OpenGL 3.3 core first; 3.0 for older drivers.
constexpr ContextVersion kVersions[] = {{3, 3, true, "#version 330 core"}, {3, 0, false, "#version 130"}};

} // namespace

std::optional<std::string> AppWindow::open(std::unique_ptr<AppWindow>& out, bool whole_frames) {
    std::unique_ptr<AppWindow> w(new AppWindow());
    glfwSetErrorCallback(report_glfw_error);
    draw_software_gl_on_the_window_thread();
    if (!glfwInit()) return "impossible d'initialiser GLFW (pas d'affichage ?)";
    w->glfw_ready_ = true;
    survive_display_errors();

    const char* glsl = nullptr;
    for (const ContextVersion& version : kVersions) {
        glfwDefaultWindowHints();
        // The desktop entry's StartupWMClass: the desktop ties the window to its icon.
        glfwWindowHintString(GLFW_X11_CLASS_NAME, "kestrane");
        glfwWindowHintString(GLFW_X11_INSTANCE_NAME, "kestrane");
        glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, version.major);
        glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, version.minor);
        if (version.core) glfwWindowHint(GLFW_OPENGL_PROFILE, GLFW_OPENGL_CORE_PROFILE);
        w->window_ = glfwCreateWindow(kWindowWidth, kWindowHeight, kWindowTitle, nullptr, nullptr);
        if (w->window_) {
            glsl = version.glsl;
            break;
        }
    }
    if (!w->window_) return "impossible de créer la fenêtre OpenGL 3";
    survive_display_errors();
    glfwSetWindowSizeLimits(w->window_, kWindowMinWidth, kWindowMinHeight, GLFW_DONT_CARE, GLFW_DONT_CARE);
    glfwMakeContextCurrent(w->window_);
    glfwSwapInterval(1);

    glfwSetWindowUserPointer(w->window_, &w->input_);
    install_callbacks(w->window_);
    start_frame_input(w->input_.frame, w->window_);
    w->input_.minimised = glfwGetWindowAttrib(w->window_, GLFW_ICONIFIED) != 0;

    IMGUI_CHECKVERSION();
    ImGui::CreateContext();
    w->imgui_ready_ = true;
    ImGuiIO& io = ImGui::GetIO();
    // No imgui.ini: the toolkit keeps nothing between runs.
    io.IniFilename = nullptr;
    io.LogFilename = nullptr;
    load_fonts(io);
    finish_font_atlas(io);

    if (!ImGui_ImplGlfw_InitForOpenGL(w->window_, true)) return "initialisation ImGui/GLFW impossible";
    w->glfw_backend_ready_ = true;
    if (!ImGui_ImplOpenGL3_Init(glsl)) return "initialisation ImGui/OpenGL impossible";
    w->gl_backend_ready_ = true;

    w->waterfall_texture_ = std::make_unique<GlWaterfallTexture>();
    w->spectrum_texture_ = std::make_unique<GlWaterfallTexture>(TextureSampling::exact);
    if (!whole_frames)
        if (auto sub_buffer = find_sub_buffer())
            w->partial_ = std::make_unique<PartialRedraw>(std::move(*sub_buffer));
    w->wake_->open();
    out = std::move(w);
    return std::nullopt;
}

void AppWindow::attach(AppState& app) {
    input_.app = &app;
    app.scope.gpu = waterfall_texture_.get();
    app.scope.spectrum_picture.gpu = spectrum_texture_.get();
}

AppWindow::~AppWindow() {
    // No wake-up may reach GLFW once it starts ending (a worker may still be running).
    wake_->close();
    // The texture goes while its GL context still exists; the record keeps no handle to it.
    if (input_.app) {
        input_.app->scope.gpu = nullptr;
        input_.app->scope.texture.reset();
        input_.app->scope.spectrum_picture.gpu = nullptr;
        input_.app->scope.spectrum_picture.texture.reset();
    }
    waterfall_texture_.reset();
    spectrum_texture_.reset();
    partial_.reset();
    if (gl_backend_ready_) ImGui_ImplOpenGL3_Shutdown();
    if (glfw_backend_ready_) ImGui_ImplGlfw_Shutdown();
    stop_frame_input(input_.frame);
    if (imgui_ready_) ImGui::DestroyContext();
    if (window_) glfwDestroyWindow(window_);
    if (glfw_ready_) glfwTerminate();
}

bool AppWindow::should_close() const {
    // A window destroyed by another program is closed as if by its user.
    return glfwWindowShouldClose(window_) != 0 || window_destroyed(window_);
}

bool AppWindow::iconified() const {
    return input_.minimised || input_.frame.framebuffer_width <= 0 || input_.frame.framebuffer_height <= 0;
}

void AppWindow::wait_events(double seconds) {
    survive_display_errors();
    if (seconds <= 0.0)
        glfwPollEvents();
    else
        glfwWaitEventsTimeout(seconds);
}

void AppWindow::hide() {
    glfwHideWindow(window_);
}

void AppWindow::begin_frame() {
    ImGui_ImplOpenGL3_NewFrame();
    new_glfw_frame(input_.frame, window_);
    ImGui::NewFrame();
}

void AppWindow::end_frame() {
    ImGui::Render();
    // The main panel's ground (the panel draws none of its own).
    const ClearColour ground{kMainPanelBackground.r / 255.0f, kMainPanelBackground.g / 255.0f,
                             kMainPanelBackground.b / 255.0f};
    if (partial_ && display_errors() > kErrorsBeforeWholeFrames) {
        // The fast path keeps failing: whole frames from now on.
        partial_.reset();
        std::fputs("Kestrane : rendu de la fenêtre entière à chaque image (erreurs X)\n", stderr);
    }
    if (partial_) {
        if (std::exchange(input_.exposed, false)) partial_->invalidate();
        const auto id = [](unsigned int name) {
            return reinterpret_cast<ImTextureID>(static_cast<std::intptr_t>(name));
        };
        // Both pictures are opaque: what lies under them is not drawn.
        std::vector<ImTextureID> textures, opaque;
        for (GlWaterfallTexture* texture : {waterfall_texture_.get(), spectrum_texture_.get()}) {
            if (const auto changed = texture->take_changed()) textures.push_back(id(*changed));
            if (const auto name = texture->name()) opaque.push_back(id(*name));
        }
        const ImDrawData& frame = *ImGui::GetDrawData();
        const int width = framebuffer_width(frame), height = framebuffer_height(frame);
        if (width != buffer_width_ || height != buffer_height_ || display_errors() != errors_seen_) {
            // Mesa's software driver takes a new window size only at a swap: until
            // then its back buffer keeps the old size, and a part of it shown
            // against the new one is a request the X server refuses. The buffer is
            // swapped (it holds the frame already shown, if any) and this frame
            // drawn whole, whatever the swap left in it. So after a refused request.
            glfwSwapBuffers(window_);
            partial_->invalidate();
            buffer_width_ = width;
            buffer_height_ = height;
            errors_seen_ = display_errors();
        }
        partial_->draw(frame, textures, ground, opaque);
        return;
    }
    glViewport(0, 0, input_.frame.framebuffer_width, input_.frame.framebuffer_height);
    glClearColor(ground.r, ground.g, ground.b, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
    glfwSwapBuffers(window_);
}

} // namespace kestrane
