// Whether memories.db can be used at all, asked once at start before anything
// reads it: another program's lock is worth waiting for, a folder or a foreign
// file is not.
#pragma once

#include <string>

namespace kestrane {

enum class DatabaseAccess {
    Usable,
    Held,     // another program holds a lock that keeps readers out
    Unusable, // a folder, a file that is not a database, a file that cannot be opened
};

struct DatabaseCheck {
    DatabaseAccess access = DatabaseAccess::Usable;
    std::string reason; // in French, for the operator; empty when usable
};

// Opens memories.db (creating it when missing) and reads its schema, without
// waiting for any lock.
DatabaseCheck check_database();

} // namespace kestrane
