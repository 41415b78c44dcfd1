// The cost of one scope line on the window thread: push_line plus the picture,
// at the radio's 475 x 100 and at a large 1000 x 1000, three ways:
//   formula    - every pixel of the picture through the palette formulas (as first specified),
//   table      - every pixel through the 256-entry colour table (render_waterfall),
//   push_line  - the program's path: one row coloured into the ring, the others left in place;
// and the spectrum's picture of each line at the scope window's 479 x 80 (show_spectrum,
// the upload a copy of the bytes sent, as the software rasteriser's is).
// Lines are the real captured sweeps, stretched to the width.
#include "scope/spectrum_picture.h"
#include "scope/waterfall.h"

#include <benchmark/benchmark.h>

#include <cstring>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

using namespace kestrane;
using Line = std::vector<std::uint8_t>;

// The real sweeps of the capture: every division 02..11 after a division 01.
std::vector<Line> captured_sweeps() {
    std::ifstream in(std::string(KESTRANE_BENCH_DATA) + "/ic7300-scope/ic7300_scope_27_00_sweeps.bin",
                     std::ios::binary);
    const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
    std::vector<Line> sweeps;
    Line points;
    for (std::size_t p = 0; p + 9 < bytes.size();) {
        if (bytes[p] != 0xFE || bytes[p + 1] != 0xFE || bytes[p + 4] != 0x27) {
            ++p;
            continue;
        }
        std::size_t end = p;
        while (end < bytes.size() && bytes[end] != 0xFD) ++end;
        const std::uint8_t division = bytes[p + 7];
        if (division == 0x01)
            points.clear();
        else if (end > p + 9)
            points.insert(points.end(), bytes.begin() + p + 9, bytes.begin() + end);
        if (division == 0x11 && !points.empty()) sweeps.push_back(points);
        p = end + 1;
    }
    if (sweeps.empty()) sweeps.push_back(Line(475, 40));
    return sweeps;
}

std::vector<Line> sweeps_at(std::size_t width) {
    std::vector<Line> out;
    for (const Line& sweep : captured_sweeps()) {
        Line line(width);
        for (std::size_t i = 0; i < width; ++i) line[i] = sweep[i * sweep.size() / width];
        out.push_back(std::move(line));
    }
    return out;
}

ScopeState filled(std::size_t width, std::size_t height, const std::vector<Line>& lines) {
    ScopeState scope;
    scope.waterfall_width = width;
    scope.waterfall_height = height;
    scope.image.assign(width * height * 4, 0);
    for (std::size_t i = 0; i < height; ++i) push_line(scope, lines[i % lines.size()]);
    return scope;
}

// The whole picture through the formulas, pixel by pixel.
void render_by_formula(ScopeState& scope) {
    const std::size_t w = scope.waterfall_width;
    const auto palette = palette_of(scope.waterfall_palette);
    for (std::size_t r = 0; r < scope.waterfall_height; ++r) {
        std::uint8_t* out = scope.image.data() + r * w * 4;
        const bool shown = r < scope.history.size() && scope.history[r].size() == w;
        for (std::size_t c = 0; c < w; ++c, out += 4) {
            const Rgba p =
                shown ? level_colour(palette, amplitude_level(scope.history[r][c], scope.waterfall_offset,
                                                              scope.waterfall_gain))
                      : Rgba{0, 0, 0, 255};
            out[0] = p.r;
            out[1] = p.g;
            out[2] = p.b;
            out[3] = p.a;
        }
    }
    scope.dirty = true;
}

// One line per iteration into a full picture of range(0) x range(1).
template <class TakeLine> void lines_into_picture(benchmark::State& state, TakeLine take) {
    const auto width = static_cast<std::size_t>(state.range(0));
    const auto height = static_cast<std::size_t>(state.range(1));
    const auto lines = sweeps_at(width);
    ScopeState scope = filled(width, height, lines);
    std::size_t i = 0;
    for (auto _ : state) {
        take(scope, lines[i++ % lines.size()]);
        benchmark::DoNotOptimize(scope.image.data());
    }
    state.SetItemsProcessed(state.iterations());
}

// The line's bookkeeping as push_line does it, then the whole picture one way or the other.
template <bool kByFormula> void BM_LineWithWholeRedraw(benchmark::State& state) {
    lines_into_picture(state, [](ScopeState& scope, const Line& line) {
        scope.spectrum.assign(line.begin(), line.end());
        scope.history.insert(scope.history.begin(), line);
        scope.history.pop_back();
        if constexpr (kByFormula)
            render_by_formula(scope);
        else
            render_waterfall(scope);
    });
}

void BM_PushLine(benchmark::State& state) {
    lines_into_picture(state, [](ScopeState& scope, const Line& line) { push_line(scope, line); });
}

// Takes the bytes as a GPU driver in system memory does: one copy.
struct CopyingTexture final : WaterfallTexture {
    std::vector<std::uint8_t> pixels;
    int width = 0;
    std::optional<unsigned int> upload(const std::uint8_t* rgba, int w, int h) override {
        width = w;
        pixels.assign(rgba, rgba + static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4);
        return 1;
    }
    std::optional<unsigned int> upload_rows(const std::uint8_t* rgba, int first, int count) override {
        const std::size_t row = static_cast<std::size_t>(width) * 4;
        std::memcpy(pixels.data() + static_cast<std::size_t>(first) * row, rgba,
                    row * static_cast<std::size_t>(count));
        return 1;
    }
};

void BM_SpectrumPicture(benchmark::State& state) {
    const auto lines = sweeps_at(475);
    CopyingTexture gpu;
    SpectrumPicture picture;
    picture.gpu = &gpu;
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            show_spectrum(picture, lines[i++ % lines.size()], 479, 80, 240, Rgb8{25, 25, 30}));
        benchmark::DoNotOptimize(gpu.pixels.data());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SpectrumPicture)->Name("spectrum/picture_per_line")->Unit(benchmark::kMicrosecond);

void sizes(benchmark::internal::Benchmark* b) {
    b->Args({475, 100})->Args({1000, 1000})->Unit(benchmark::kMicrosecond);
}

BENCHMARK_TEMPLATE(BM_LineWithWholeRedraw, true)->Name("formula/whole_picture_per_line")->Apply(sizes);
BENCHMARK_TEMPLATE(BM_LineWithWholeRedraw, false)->Name("table/whole_picture_per_line")->Apply(sizes);
BENCHMARK(BM_PushLine)->Name("push_line/one_row_per_line")->Apply(sizes);

} // namespace

BENCHMARK_MAIN();
