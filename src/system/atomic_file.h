// Whole-file writes that never leave a partial file under the file's name.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace kestrane {

// Writes `content` to a temporary file beside `path`, flushes it to disk and
// renames it over `path`, then removes what killed earlier writes of `path` left
// beside it. On any failure the temporary file is removed, the old file at `path`
// is left as it was, and the system's message is returned.
std::optional<std::string> replace_file_atomically(const std::filesystem::path& path,
                                                   std::string_view content);

// As above, but never replaces an existing file: the whole file appears under
// `path` only if nothing was there. Fails with the system's message (EEXIST included).
std::optional<std::string> create_file_atomically(const std::filesystem::path& path,
                                                  std::string_view content);

} // namespace kestrane
