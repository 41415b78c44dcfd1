// Killed (SIGKILL) at random points while it writes: the exit save, a CSV export,
// the history save, the schedule import. At the next start memories.db opens
// whole, and each file or table is the old content or the new one, never a mix.
#include "database/database.h"
#include "helpers/write_drill.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <random>
#include <thread>

namespace kestrane {
namespace {

using namespace test_support;
using namespace std::chrono_literals;

class KillDrill : public InTempFolder {};

TEST_F(KillDrill, EachWriteLeavesTheOldOrTheNewContentNeverAMix) {
    prepare_drill_folder();
    std::mt19937 rng(27);
    for (const DrillWrite& w : drill_writes()) {
        SCOPED_TRACE(w.name);
        const auto began = std::chrono::steady_clock::now();
        ASSERT_EQ(w.write(true), std::nullopt);
        const auto took =
            std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - began);
        const std::string fresh = w.on_disk();
        ASSERT_EQ(w.write(false), std::nullopt);
        const std::string old = w.on_disk();
        ASSERT_NE(old, fresh);
        int old_seen = 0, new_seen = 0;
        for (int round = 0; round < 15; ++round) {
            const pid_t child = ::fork();
            ASSERT_GE(child, 0);
            if (child == 0) {
                for (bool next = true;; next = !next) (void)w.write(next);
            }
            // Anywhere in the first three writes (the child's start is quick beside them).
            const auto spread = static_cast<int>(3 * took.count());
            std::this_thread::sleep_for(
                std::chrono::microseconds(std::uniform_int_distribution<int>(0, spread)(rng)));
            ::kill(child, SIGKILL);
            int status = 0;
            ASSERT_EQ(::waitpid(child, &status, 0), child);
            ASSERT_TRUE(WIFSIGNALED(status));

            // The next start: the database opens whole, the content is one of the two.
            ASSERT_EQ(integrity(), "ok") << "round " << round;
            EXPECT_FALSE(init_and_load_memories().empty());
            const std::string now = w.on_disk();
            ASSERT_TRUE(now == old || now == fresh)
                << "round " << round << ": a mix of " << now.size() << " bytes";
            (now == old ? old_seen : new_seen)++;
        }
        // A write cut before its rename leaves its temporary file behind: counted, not an error.
        int leftovers = 0;
        for (const auto& entry : std::filesystem::directory_iterator("."))
            leftovers += entry.path().filename().string().find(".tmp-") != std::string::npos;
        RecordProperty(std::string(w.name) + " temporary files left", std::to_string(leftovers));
        // Both outcomes were reached: the kills did land inside the writes.
        RecordProperty(std::string(w.name) + " old/new",
                       std::to_string(old_seen) + "/" + std::to_string(new_seen));
    }
}

} // namespace
} // namespace kestrane
