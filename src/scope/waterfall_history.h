// waterfall_history.bin: the history's rows as raw amplitudes, newest first,
// each waterfall_width bytes, no header. Read at start-up, written at exit.
#pragma once

#include "scope_state.h"

#include <filesystem>
#include <optional>
#include <string>

namespace kestrane {

inline constexpr const char* kWaterfallHistoryFile = "waterfall_history.bin";

// Appends the complete rows of the file (cut at waterfall_width bytes; a shorter
// tail is ignored), at most the waterfall_height the picture shows, to the
// history, then renders the picture. A missing or
// unreadable file, or a width of 0, adds nothing.
void load_waterfall_history(ScopeState& scope, const std::filesystem::path& file = kWaterfallHistoryFile);

// Writes every row of the history into a temporary file beside `file` and renames
// it over `file` once all is written; on any failure the old file stays as it was.
// Returns the failure (callers ignore it: nothing is shown).
std::optional<std::string> save_waterfall_history(const ScopeState& scope,
                                                  const std::filesystem::path& file = kWaterfallHistoryFile);

} // namespace kestrane
