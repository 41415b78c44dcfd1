// The scope model: each spectrum line into the latest line, the history and
// the waterfall picture; the picture to the GPU at a limited rate.
#pragma once

#include "scope_state.h"

#include <chrono>
#include <cstdint>
#include <span>

namespace kestrane {

// At most one picture reaches the GPU per this interval, however fast lines arrive.
inline constexpr auto kUploadInterval = std::chrono::milliseconds(33);

// Takes one line: a line of another length restarts the picture and the history
// at that width; the line becomes the spectrum and the top row of the waterfall.
// An empty line changes nothing. The picture is shifted down a row and only the
// new row coloured, unless the colours changed since it was drawn.
void push_line(ScopeState& scope, std::span<const std::uint8_t> line);

// Draws every row of the picture from the history (rows without a line of the
// current width are black) and marks it for upload.
void render_waterfall(ScopeState& scope);

// The one place the picture reaches the GPU: when it changed and the last upload
// is at least kUploadInterval old. Returns whether it uploaded.
bool upload_waterfall_texture(ScopeState& scope, std::chrono::steady_clock::time_point now);

// When the next upload is owed: while the picture has changed since the last one,
// the earliest time it may go; nothing when it is up to date or there is no GPU.
std::optional<std::chrono::steady_clock::time_point> next_upload_due(const ScopeState& scope);

} // namespace kestrane
