// What the database targets share: memories.db in the current folder (in memory
// under libFuzzer), made once, and the rows of a table read straight from it.
#pragma once

#include "database/connection.h"
#include "database/database.h"

#include <sqlite3.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

namespace kestrane::fuzz {

inline void write_bytes(const char* name, std::string_view bytes) {
    std::ofstream out(name, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

#ifdef KESTRANE_LIBFUZZER
inline const Connection& held_connection();
#endif

// Every row as text, in storage order: what a reader of the table would get.
inline std::vector<std::vector<std::string>> table_rows(const char* select) {
    std::vector<std::vector<std::string>> rows;
#ifdef KESTRANE_LIBFUZZER
    const Connection& db = held_connection(); // a new one would read the schema again
#else
    const Connection db = open_existing_database();
#endif
    sqlite3_stmt* raw = nullptr;
    if (!db || sqlite3_prepare_v2(db.get(), select, -1, &raw, nullptr) != SQLITE_OK) return rows;
    while (sqlite3_step(raw) == SQLITE_ROW) {
        auto& row = rows.emplace_back();
        for (int c = 0; c < sqlite3_column_count(raw); ++c) {
            const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(raw, c));
            row.emplace_back(text ? std::string(text, static_cast<std::size_t>(sqlite3_column_bytes(raw, c)))
                                  : "<null>");
        }
    }
    sqlite3_finalize(raw);
    return rows;
}

inline std::vector<std::vector<std::string>> eibi_rows() {
    return table_rows("SELECT frequency, station, time, language, target FROM eibi ORDER BY id");
}
inline std::vector<std::vector<std::string>> memory_rows() {
    return table_rows(
        "SELECT category, name, frequency, mode, is_data, filter, preamp FROM memories ORDER BY id");
}

#ifdef KESTRANE_LIBFUZZER
extern "C" void* __libc_malloc(std::size_t);
extern "C" void* __libc_realloc(void*, std::size_t);
extern "C" void __libc_free(void*);

// SQLite's own memory from the C library's allocator, with its size in front: the
// sanitizer's allocator, which took a sixth of each input's time on SQLite's
// blocks alone, then checks only what our code allocates.
struct EngineMemory {
    static constexpr std::size_t kHead = 8; // SQLite's alignment
    static void* allocate(int size) {
        auto* block = static_cast<std::uint64_t*>(__libc_malloc(kHead + static_cast<std::size_t>(size)));
        if (block == nullptr) return nullptr;
        *block = static_cast<std::uint64_t>(size);
        return block + 1;
    }
    static void release(void* p) {
        if (p != nullptr) __libc_free(static_cast<std::uint64_t*>(p) - 1);
    }
    static void* resize(void* p, int size) {
        auto* block = static_cast<std::uint64_t*>(
            __libc_realloc(static_cast<std::uint64_t*>(p) - 1, kHead + static_cast<std::size_t>(size)));
        if (block == nullptr) return nullptr;
        *block = static_cast<std::uint64_t>(size);
        return block + 1;
    }
    static int size(void* p) { return static_cast<int>(*(static_cast<std::uint64_t*>(p) - 1)); }
    static int round_up(int size) { return (size + 7) & ~7; }
    static int init(void*) { return SQLITE_OK; }
    static void shutdown(void*) {}
};

// The working folder (the run stays in one) before a relative name, without the
// disk's walk over each folder of the path.
inline int full_path_name(sqlite3_vfs*, const char* name, int size, char* out) {
    static const std::string folder = std::filesystem::current_path().string() + "/";
    const std::string full = name[0] == '/' ? std::string(name) : folder + name;
    if (full.size() >= static_cast<std::size_t>(size)) return SQLITE_CANTOPEN;
    std::memcpy(out, full.c_str(), full.size() + 1);
    return SQLITE_OK;
}

// Under libFuzzer memories.db lives in memory: SQLite's memory file system made
// the default, with full path names, under which every connection of the process
// shares one database. The imports' parsing, SQL and transactions are the same;
// the disk's faults are the drills' part. Each input then makes no file system
// call for the database, and costs half as much.
inline void use_memory_database() {
    static sqlite3_vfs memory = [] {
        static const sqlite3_mem_methods engine_memory = {
            EngineMemory::allocate, EngineMemory::release, EngineMemory::resize,   EngineMemory::size,
            EngineMemory::round_up, EngineMemory::init,    EngineMemory::shutdown, nullptr};
        // One thread: the locks SQLite takes for every call guard nothing here.
        if (sqlite3_config(SQLITE_CONFIG_SINGLETHREAD) != SQLITE_OK) std::abort();
        if (sqlite3_config(SQLITE_CONFIG_MALLOC, &engine_memory) != SQLITE_OK) std::abort();
        if (sqlite3_initialize() != SQLITE_OK) std::abort();
        // Connections to one database share its pages and its schema, which
        // each new connection otherwise reads again: a fifth of an input's time.
        if (sqlite3_enable_shared_cache(1) != SQLITE_OK) std::abort();
        const sqlite3_vfs* memdb = sqlite3_vfs_find("memdb");
        if (memdb == nullptr) std::abort();
        sqlite3_vfs vfs = *memdb;
        vfs.zName = "kestrane-fuzz-memory";
        vfs.xFullPathname = full_path_name;
        return vfs;
    }();
    static const bool registered = sqlite3_vfs_register(&memory, 1) == SQLITE_OK;
    if (!registered) std::abort();
}
#endif

#ifdef KESTRANE_LIBFUZZER
// Made once; held for the whole run, it keeps the database in memory between
// the others, and the checks read through it.
inline const Connection& held_connection() {
    static const Connection keeper = [] {
        use_memory_database();
        Connection held = open_database();
        (void)init_and_load_memories();
        return held;
    }();
    return keeper;
}
#endif

inline void ensure_database() {
#ifdef KESTRANE_LIBFUZZER
    // The tables made through the imports' connections are seen through the
    // held one, or every check below would compare empty tables.
    static const bool shared = !table_rows("SELECT name FROM sqlite_master").empty();
    if (!held_connection() || !shared) std::abort();
#else
    if (!std::filesystem::exists(kDatabaseFile)) (void)init_and_load_memories();
#endif
}

} // namespace kestrane::fuzz
