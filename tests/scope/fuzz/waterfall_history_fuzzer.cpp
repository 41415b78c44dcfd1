// The waterfall history file of any content, for a picture whose size the first
// three bytes set. What must hold: at most the rows the picture shows are loaded,
// each the width long and equal to the file's rows from its start; the picture is
// its full size; saved and loaded again, the same rows.
#include "helpers/fuzz_target.h"
#include "scope/scope_state.h"
#include "scope/waterfall_history.h"

#include <fstream>

namespace {

kestrane::ScopeState sized(std::uint64_t width, std::uint64_t height) {
    kestrane::ScopeState scope;
    scope.waterfall_width = width;
    scope.waterfall_height = height;
    return scope;
}

} // namespace

KESTRANE_FUZZ_TARGET(waterfall_history) {
    using namespace kestrane;
    if (in.size() < 3) return;
    fuzz::enter_work_folder();
    const std::uint64_t width = 1 + (in[0] | in[1] << 8) % 700;
    const std::uint64_t height = 1 + in[2] % 120;
    const std::string_view file = fuzz::as_text(in.subspan(3));
    {
        std::ofstream out(kWaterfallHistoryFile, std::ios::binary | std::ios::trunc);
        out.write(file.data(), static_cast<std::streamsize>(file.size()));
    }
    ScopeState scope = sized(width, height);
    load_waterfall_history(scope);
    fuzz_require(scope.history.size() <= height, "more rows loaded than the picture shows");
    fuzz_require(scope.history.size() == std::min<std::size_t>(height, file.size() / width),
                 "complete rows of the file were not loaded");
    for (std::size_t r = 0; r < scope.history.size(); ++r)
        fuzz_require(scope.history[r].size() == width &&
                         std::string_view(reinterpret_cast<const char*>(scope.history[r].data()), width) ==
                             file.substr(r * width, width),
                     "a row is not the file's row");
    fuzz_require(scope.image.size() == width * height * 4, "the picture is not its full size");

    fuzz_require(!save_waterfall_history(scope), "the save failed");
    ScopeState again = sized(width, height);
    load_waterfall_history(again);
    fuzz_require(again.history == scope.history, "saved rows read back differently");
}
