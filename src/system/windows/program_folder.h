// The folder Kestrane.exe lives in (its fonts lie beside it).
#pragma once

#include <filesystem>

namespace kestrane {

std::filesystem::path program_folder();

} // namespace kestrane
