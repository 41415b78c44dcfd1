// The memories backup import on a file of any bytes. What must hold: a refused
// file leaves the table as it was; an accepted one stores at most one row per
// line of four or more fields; exporting what is stored and importing that back
// gives the same memories.
#include "database/csv_backup.h"
#include "fuzz_database.h"
#include "helpers/fuzz_target.h"
#include "support/csv_line.h"

#include <algorithm>

namespace {

std::vector<kestrane::Memory> without_ids(std::vector<kestrane::Memory> list) {
    for (auto& m : list) m.id = 0;
    return list;
}

} // namespace

KESTRANE_FUZZ_TARGET(memories_import) {
    using namespace kestrane;
    fuzz::enter_work_folder();
    fuzz::ensure_database();
    const auto before = fuzz::memory_rows();
    fuzz::write_bytes("memories.csv", fuzz::as_text(in));
    if (import_memories_csv("memories.csv")) {
        fuzz_require(fuzz::memory_rows() == before, "a refused import changed the memories");
        return;
    }
    const auto lines = std::get<std::vector<std::string>>(read_csv_import_file("memories.csv"));
    const auto rows = static_cast<std::size_t>(std::count_if(
        lines.begin(), lines.end(), [](const std::string& l) { return parse_csv_line(l).size() >= 4; }));
    fuzz_require(fuzz::memory_rows().size() <= rows, "more memories stored than lines given");

    const auto stored = without_ids(list_memories());
    fuzz_require(!export_memories_csv("export.csv"), "the export failed");
    fuzz_require(!import_memories_csv("export.csv"), "the exported file was refused");
    fuzz_require(without_ids(list_memories()) == stored, "exported memories read back differently");
}
