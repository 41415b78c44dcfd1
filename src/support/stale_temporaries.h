// Temporary files a whole-file write leaves behind when the process is killed
// between creating its temporary file and renaming it into place.
#pragma once

#include <filesystem>

namespace kestrane {

// The name a whole-file write of `path` gives its temporary file: the file's
// name, ".tmp-" and six characters.
bool is_temporary_of(const std::filesystem::path& path, const std::filesystem::path& candidate);

// Removes the temporary files of earlier writes of `path` beside it. Called once
// a write of `path` is in place; a file that cannot be removed is left.
void remove_stale_temporaries(const std::filesystem::path& path);

} // namespace kestrane
