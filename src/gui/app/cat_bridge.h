// The window thread's side of the shared CAT port: the snapshot it publishes,
// the sets it applies through the panel's own controls, and the per-frame step
// that starts, stops and serves the server.
#pragma once

#include "app_state.h"
#include "cat/cat_server.h"

#include <vector>

namespace kestrane {

RigSnapshot rig_snapshot(const AppState& app);

// Applies one set as the panel's controls do (same functions, same commands, same
// guard); returns the reply code. Nothing is changed while no radio is connected.
int apply_cat_set(AppState& app, const CatSet& set);

// Applies a batch in order and returns one code per request. An unkey wins over a
// key: when the batch holds both, or an unkey went to the worker after the key was
// read, the keys are refused (RPRT -9).
std::vector<int> apply_cat_requests(AppState& app, const std::vector<CatRequest>& requests);

// Once per wake-up of the window loop, after the radio's events are taken in:
// starts or stops the server as the settings ask, publishes the state, applies the
// waiting sets and answers them. Returns whether anything the window shows changed.
bool step_cat_server(AppState& app);

// After a frame was drawn: what the panel's controls changed in it is what clients read.
void publish_cat_state(const AppState& app);

// At exit, before the link is shut down.
void stop_cat_server(AppState& app);

} // namespace kestrane
