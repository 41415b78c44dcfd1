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
// An empty line changes nothing. The line is coloured into the ring's oldest row,
// which becomes its head; the other rows stay, unless the colours changed since
// they were drawn (then all are drawn again).
void push_line(ScopeState& scope, std::span<const std::uint8_t> line);

// Draws every row of the picture from the history, newest at row 0 and the
// ring's head there (rows without a line of the current width are black), and
// marks the whole picture for upload.
void render_waterfall(ScopeState& scope);

// The one place the picture reaches the GPU: when it changed and the last upload
// is at least kUploadInterval old. Only the rows taken since then go, unless the
// whole picture changed or the texture has another size. Returns whether it uploaded.
bool upload_waterfall_texture(ScopeState& scope, std::chrono::steady_clock::time_point now);

// Where the texture's newest row starts, in texture coordinates: the picture is
// drawn from there down one whole height, wrapping, so the newest row is on top.
float waterfall_texture_top(const ScopeState& scope);

// When the next upload is owed: while the picture has changed since the last one,
// the earliest time it may go; nothing when it is up to date or there is no GPU.
std::optional<std::chrono::steady_clock::time_point> next_upload_due(const ScopeState& scope);

} // namespace kestrane
