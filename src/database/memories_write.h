// The single-row writers of the memories table. Each opens its own connection;
// nullopt on success, else the database's error text. Deleting a missing id
// succeeds and changes nothing; updating one is an error (kMemoryGone), so an
// edit whose row has gone (renumbered by an import) is not lost silently.
#pragma once

#include "radio/mode.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kestrane {

inline constexpr const char* kMemoryGone = "cette mémoire n'existe plus dans la base";

// The texts are stored exactly as given; the mode as its text, is_data as 0 or 1.
std::optional<std::string> insert_memory(std::string_view category, std::string_view name,
                                         std::uint64_t frequency, Mode mode, bool is_data,
                                         std::uint8_t filter, std::uint8_t preamp);
std::optional<std::string> update_memory(std::int32_t id, std::string_view category, std::string_view name,
                                         std::uint64_t frequency, Mode mode, bool is_data,
                                         std::uint8_t filter, std::uint8_t preamp);
std::optional<std::string> delete_memory(std::int32_t id);

} // namespace kestrane
