// UTF-8 <-> UTF-16 for the wide Windows calls.
#pragma once

#include <string>
#include <string_view>

namespace kestrane {

std::wstring to_wide(std::string_view utf8);
std::string to_utf8(std::wstring_view wide);

// The system's text for a Win32 error code, in UTF-8, without the trailing line break.
std::string windows_error_text(unsigned long error);

} // namespace kestrane
