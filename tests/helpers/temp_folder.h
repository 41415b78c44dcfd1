// A fresh working folder for one test: created, entered, and removed afterwards.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>
#include <string>

namespace kestrane::test_support {

// Picks a random name under the system temporary directory, creates it, restricts it to the owner
// and makes it the current directory; the destructor returns to the previous directory and deletes
// the folder.
class TempFolder {
  public:
    TempFolder() : previous_(std::filesystem::current_path()) {
        // create_directory fails on a name that exists, so parallel tests never share one.
        std::random_device seed;
        std::mt19937_64 random(seed());
        // Retries with new random names until create_directory succeeds; after 100 failures it
        // throws rather than looping forever.
        for (int attempt = 0; path_.empty(); ++attempt) {
            if (attempt == 100) throw std::runtime_error("no fresh temporary folder");
            auto candidate = std::filesystem::temp_directory_path() / ("kestrane-test-" + std::to_string(random()));
            std::error_code error;
            if (std::filesystem::create_directory(candidate, error)) path_ = candidate;
        }
        // Replaces the permissions with owner read, write and execute only.
        std::filesystem::permissions(path_, std::filesystem::perms::owner_all, std::filesystem::perm_options::replace);
        std::filesystem::current_path(path_);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    ~TempFolder() {
        std::error_code ignored;
        // Errors are ignored so that the destructor never throws.
        std::filesystem::current_path(previous_, ignored);
        // Gives the owner full access back in case a test took it away, so that remove_all can
        // enter the folder and delete its contents.
        std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ignored);
        std::filesystem::remove_all(path_, ignored);
    }
    const std::filesystem::path& path() const { return path_; }

  private:
    // Declared before path_, so it captures the working directory before the constructor changes
    // it.
    std::filesystem::path previous_;
    std::filesystem::path path_;
};

// Each test runs in its own empty folder.
class InTempFolder : public ::testing::Test {
  protected:
    TempFolder folder_;
};

inline std::string read_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    // A missing file gives an empty string.
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void write_file(const std::filesystem::path& path, std::string_view bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

} // namespace kestrane::test_support
