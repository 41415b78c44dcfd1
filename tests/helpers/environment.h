// Setting and clearing an environment variable on either system.
#pragma once

#include <cstdlib>

namespace kestrane::test_support {

inline void set_env(const char* name, const char* value) {
#ifdef _WIN32
    _putenv_s(name, value);
#else
    setenv(name, value, 1);
#endif
}

inline void unset_env(const char* name) {
#ifdef _WIN32
    _putenv_s(name, ""); // an empty value removes the variable on Windows
#else
    unsetenv(name);
#endif
}

} // namespace kestrane::test_support
