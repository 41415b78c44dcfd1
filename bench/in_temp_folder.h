// The main of a benchmark whose subject works in the current folder: the
// benchmarks run in a folder of their own, removed afterwards.
#pragma once

#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <unistd.h>

namespace kestrane::bench {

inline int run_in_temp_folder(int argc, char** argv) {
    // On the temporary directory's disk.
    std::string folder = (std::filesystem::temp_directory_path() / "kestrane-bench-XXXXXX").string();
    if (::mkdtemp(folder.data()) == nullptr) return 1;
    const auto previous = std::filesystem::current_path();
    std::filesystem::current_path(folder);

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    std::filesystem::current_path(previous);
    std::filesystem::remove_all(folder);
    return 0;
}

} // namespace kestrane::bench
