// The waterfall's ring in a real OpenGL texture (Mesa's software driver under
// Xvfb): after whole pictures, single rows, rows that wrap past the last one and
// a change of width, the texture read back from its head down is the picture a
// whole redraw makes.
#include "helpers/isolated.h"
#include "helpers/panels_probe.h"
#include "helpers/recording_texture.h"
#include "helpers/x_server.h"
#include "scope/waterfall.h"
#include "window/app_window.h"

#include <GLFW/glfw3.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <vector>

namespace kestrane {
namespace {

using namespace std::chrono_literals;

std::vector<std::uint8_t> sweep(std::size_t width, int phase) {
    std::vector<std::uint8_t> line(width);
    for (std::size_t i = 0; i < width; ++i)
        line[i] = static_cast<std::uint8_t>((i * 5 + static_cast<std::size_t>(phase) * 29) % 256);
    return line;
}

std::vector<std::uint8_t> texture_pixels(unsigned int name, int width, int height) {
    std::vector<std::uint8_t> rgba(static_cast<std::size_t>(width) * height * 4);
    glBindTexture(GL_TEXTURE_2D, name);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    glBindTexture(GL_TEXTURE_2D, 0);
    return rgba;
}

TEST(GlWaterfallTexture, TheRingReadFromItsHeadIsAWholeRedraw) {
    test_support::XServer x;
    ASSERT_FALSE(x.display().empty()) << "Xvfb did not start";
    setenv("DISPLAY", x.display().c_str(), 1);
    setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
    test_support::isolated([&] {
        std::unique_ptr<AppWindow> window;
        ASSERT_EQ(AppWindow::open(window, true), std::nullopt);
        AppState app = test_support::quiet_app();
        window->attach(app);
        ScopeState& scope = app.scope;
        scope.image.assign(475 * 100 * 4, 0);
        render_waterfall(scope);
        auto now = scope.last_upload;
        // Lines between uploads: 1, 2, 3, ..., up to more than the ring holds; a
        // change of width half-way.
        int phase = 0;
        for (int round = 0; round < 60 && !HasFatalFailure(); ++round) {
            SCOPED_TRACE("round " + std::to_string(round));
            const std::size_t width = round < 40 ? 475 : 689;
            const int lines = round == 20 ? 130 : 1 + round % 7;
            for (int i = 0; i < lines; ++i) push_line(scope, sweep(width, ++phase));
            now += 1s;
            ASSERT_TRUE(upload_waterfall_texture(scope, now));
            ScopeState whole = scope;
            render_waterfall(whole);
            const auto held = texture_pixels(*scope.texture, scope.texture_width, scope.texture_height);
            ASSERT_EQ(
                test_support::ring_in_order(held, width, 100, static_cast<std::size_t>(scope.texture_head)),
                whole.image);
        }
    });
}

} // namespace
} // namespace kestrane
