// The two steps of an atomic write each system does its own way; the order and
// the clean-up around them are shared (atomic_file.cpp).
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace kestrane {

// Writes `content` to a new temporary file beside `path`, fully on disk on success.
// `temporary` is named as soon as the file exists, so that a failure removes it.
std::optional<std::string> write_temporary(const std::filesystem::path& path, std::string_view content,
                                           std::filesystem::path& temporary);

// Puts the temporary file under `path`, over an existing file only if `replace`.
std::optional<std::string> place_temporary(const std::filesystem::path& temporary,
                                           const std::filesystem::path& path, bool replace);

} // namespace kestrane
