// The deterministic slice of a fuzz target the test suite runs: inputs made from
// the seeds by seeded mutations (bit flips, interesting bytes, dictionary words,
// insertions, deletions, copies, splices of two seeds, cuts), a few raw random
// ones, each handed to the target. KESTRANE_FUZZ_INPUTS sets how many.
#pragma once

#include "fuzz_target.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

namespace kestrane::fuzz {

inline std::size_t slice_inputs(std::size_t fallback = 100'000) {
    if (const char* env = std::getenv("KESTRANE_FUZZ_INPUTS")) return std::strtoull(env, nullptr, 10);
    return fallback;
}

// The hand-made seeds of a target: every file of tests/<layer>/fuzz/seeds/<target>/.
inline std::vector<std::string> seed_files(const std::filesystem::path& folder) {
    std::vector<std::filesystem::path> paths;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        if (entry.is_regular_file()) paths.push_back(entry.path());
    std::sort(paths.begin(), paths.end()); // the same order on every machine
    std::vector<std::string> seeds;
    for (const auto& path : paths) {
        std::ifstream in(path, std::ios::binary);
        seeds.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    return seeds;
}

// Whole lines [first, first + count) of a text file, with their terminators.
inline std::string file_lines(const std::filesystem::path& path, std::size_t first, std::size_t count) {
    std::ifstream in(path, std::ios::binary);
    std::string text, line;
    for (std::size_t n = 0; n < first + count && std::getline(in, line); ++n)
        if (n >= first) text += line + '\n';
    return text;
}

struct SliceOptions {
    std::size_t inputs = slice_inputs();
    std::size_t max_len = 4096;
    std::uint32_t seed = 27;
    std::vector<std::string> dictionary; // words the format gives meaning to
};

class Mutator {
  public:
    Mutator(const std::vector<std::string>& seeds, const SliceOptions& options)
        : seeds_(seeds), options_(options), rng_(options.seed) {}

    std::string next() {
        if (pick(50) == 0) return random_bytes();
        std::string s = seeds_.empty() ? std::string() : seeds_[pick(seeds_.size())];
        const std::size_t steps = 1 + pick(pick(4) == 0 ? 16 : 4);
        for (std::size_t i = 0; i < steps; ++i) mutate(s);
        if (s.size() > options_.max_len) s.resize(options_.max_len);
        return s;
    }

  private:
    std::size_t pick(std::size_t n) {
        return n == 0 ? 0 : std::uniform_int_distribution<std::size_t>(0, n - 1)(rng_);
    }

    std::string random_bytes() {
        std::string s(pick(256), '\0');
        for (char& c : s) c = static_cast<char>(pick(256));
        return s;
    }

    char interesting() {
        static constexpr unsigned char kBytes[] = {0x00, 0x01, 0x7F, 0x80, 0xFF, 0xFE, 0xFD, 0xE0, 0x94, 0xC3,
                                                   0xA9, 0xED, 0xF4, 0x9F, ';',  '"',  '\n', '\r', '=',  ' ',
                                                   '\t', '-',  '+',  '.',  '0',  '9',  'e',  ',',  ':'};
        return static_cast<char>(kBytes[pick(sizeof kBytes)]);
    }

    void mutate(std::string& s) {
        const std::size_t at = pick(s.size() + 1);
        switch (pick(10)) {
        case 0: // flip a bit
            if (!s.empty()) s[at % s.size()] ^= static_cast<char>(1u << pick(8));
            break;
        case 1: // an interesting byte in place
            if (!s.empty()) s[at % s.size()] = interesting();
            break;
        case 2:
            s.insert(at, 1 + pick(3), interesting());
            break;
        case 3:
            if (!options_.dictionary.empty())
                s.insert(at, options_.dictionary[pick(options_.dictionary.size())]);
            break;
        case 4: // erase a run
            s.erase(at, 1 + pick(pick(2) ? 4 : 64));
            break;
        case 5: { // copy a run of the input elsewhere in it
            if (s.empty()) break;
            const std::size_t from = pick(s.size());
            const std::string run = s.substr(from, 1 + pick(64));
            s.insert(pick(s.size() + 1), run);
            break;
        }
        case 6: { // splice: a piece of another seed
            if (seeds_.empty()) break;
            const std::string& other = seeds_[pick(seeds_.size())];
            const std::size_t from = pick(other.size() + 1);
            s.insert(at, other.substr(from, pick(256)));
            break;
        }
        case 7: // cut the end
            s.resize(at);
            break;
        case 8: // a random byte inserted
            s.insert(at, 1, static_cast<char>(pick(256)));
            break;
        default: // a digit changed: numbers at their edges
            if (!s.empty()) s[at % s.size()] = static_cast<char>('0' + pick(10));
            break;
        }
    }

    const std::vector<std::string>& seeds_;
    const SliceOptions& options_;
    std::mt19937 rng_;
};

inline std::string shown(std::string_view input) {
    std::string out;
    for (const unsigned char c : input.substr(0, 400)) {
        if (c >= 0x20 && c < 0x7F && c != '\\') {
            out += static_cast<char>(c);
        } else {
            char hex[5];
            std::snprintf(hex, sizeof hex, "\\x%02X", c);
            out += hex;
        }
    }
    return input.size() > 400 ? out + "..." : out;
}

// Runs the seeds themselves, then the mutated inputs; stops at the first broken property.
inline void run_slice(Target target, const std::vector<std::string>& seeds,
                      const SliceOptions& options = {}) {
    ASSERT_FALSE(seeds.empty());
    auto run_one = [&](const std::string& input) {
        try {
            target({reinterpret_cast<const std::uint8_t*>(input.data()), input.size()});
            return true;
        } catch (const Violation& broken) {
            ADD_FAILURE() << broken.what() << "\n  input (" << input.size() << " bytes): " << shown(input);
            return false;
        }
    };
    for (const std::string& seed : seeds)
        if (!run_one(seed)) return;
    Mutator mutator(seeds, options);
    for (std::size_t n = 0; n < options.inputs; ++n)
        if (!run_one(mutator.next())) return;
}

} // namespace kestrane::fuzz
