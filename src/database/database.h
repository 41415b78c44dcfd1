// The persistence operations on memories.db. Each opens its own connection and
// returns plain values; reads that fail give empty results.
#pragma once

#include "connection.h"
#include "memory.h"

#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace kestrane {

using SettingsMap = std::unordered_map<std::string, std::string>;

// Creates the tables and the index, adds the columns old memories tables lack,
// seeds the preset memories into an empty table and returns the memory list.
std::vector<Memory> init_and_load_memories();

// Every readable memory, by category (byte order) then ascending frequency.
std::vector<Memory> list_memories();

// Whether the memories table has a column of exactly this name.
bool column_exists(const Connection& db, std::string_view column);

// Adds is_data, filter and preamp to a memories table that lacks them; returns
// how many columns were added.
int migrate_memories_table(const Connection& db);

// The stored key/value settings, or why they could not be read.
struct SettingsRead {
    SettingsMap values;
    std::optional<std::string> error; // the database's text; values then hold what was read before it
};
SettingsRead read_settings();

// The stored key/value settings; empty when the database cannot be read.
SettingsMap load_settings();

// Writes the pairs in order in one transaction: all or none. nullopt on success,
// else the error text. The exit save may wait long for another program's lock; the
// window thread's saves wait briefly.
std::optional<std::string> save_settings(const std::vector<std::pair<std::string, std::string>>& pairs,
                                         LockWait wait = LockWait::Long);

} // namespace kestrane
