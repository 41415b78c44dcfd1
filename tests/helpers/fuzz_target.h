// One fuzz target, two drivers: libFuzzer (built by scripts/fuzz with clang,
// KESTRANE_LIBFUZZER defined) and the seeded slice each test program runs.
// A target states what must hold with fuzz_require; a broken property aborts
// under libFuzzer (which keeps the input) and fails the slice with the input shown.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unistd.h>

namespace kestrane::fuzz {

using Input = std::span<const std::uint8_t>;
using Target = void (*)(Input);

struct Violation : std::runtime_error {
    using std::runtime_error::runtime_error;
};

inline void fuzz_require(bool holds, const char* what) {
    if (holds) return;
#ifdef KESTRANE_LIBFUZZER
    std::fprintf(stderr, "property broken: %s\n", what);
    std::abort();
#else
    throw Violation(what);
#endif
}

inline std::string_view as_text(Input in) {
    return {reinterpret_cast<const char*>(in.data()), in.size()};
}

// Targets that read files work in the current folder: the slice runs them in a
// temporary one of its own; under libFuzzer the first call makes and enters one.
inline void enter_work_folder() {
#ifdef KESTRANE_LIBFUZZER
    static const bool entered = [] {
        const char* base = std::getenv("TMPDIR");
        std::string pattern = std::string(base && *base ? base : "/tmp") + "/kestrane-fuzz-XXXXXX";
        if (::mkdtemp(pattern.data()) == nullptr || ::chdir(pattern.c_str()) != 0) std::abort();
        return true;
    }();
    (void)entered;
#endif
}

} // namespace kestrane::fuzz

// Defines the target `name`, and libFuzzer's entry point when built for it.
#ifdef KESTRANE_LIBFUZZER
#define KESTRANE_FUZZ_TARGET(name)                                                                           \
    namespace kestrane::fuzz {                                                                               \
    void name(Input);                                                                                        \
    }                                                                                                        \
    extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {                      \
        kestrane::fuzz::name({data, size});                                                                  \
        return 0;                                                                                            \
    }                                                                                                        \
    void kestrane::fuzz::name(kestrane::fuzz::Input in)
#else
#define KESTRANE_FUZZ_TARGET(name)                                                                           \
    namespace kestrane::fuzz {                                                                               \
    void name(Input);                                                                                        \
    }                                                                                                        \
    void kestrane::fuzz::name(kestrane::fuzz::Input in)
#endif
