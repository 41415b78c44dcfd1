// The schedule backup import on a file of any bytes. What must hold: a refused
// file leaves the table as it was; an accepted one stores one row per line of
// five or more fields whose frequency is a whole number, in order, its texts
// without the spreadsheet guard; exporting and importing back gives the same rows.
#include "database/csv_backup.h"
#include "fuzz_database.h"
#include "helpers/fuzz_target.h"
#include "support/csv_line.h"
#include "support/int64_saturation.h"
#include "support/integer_text.h"

#include <algorithm>

KESTRANE_FUZZ_TARGET(eibi_csv_import) {
    using namespace kestrane;
    fuzz::enter_work_folder();
    fuzz::ensure_database();
    const auto before = fuzz::eibi_rows();
    fuzz::write_bytes("eibi.csv", fuzz::as_text(in));
    if (import_eibi_csv("eibi.csv")) {
        fuzz_require(fuzz::eibi_rows() == before, "a refused import changed the schedule");
        return;
    }
    const auto lines = std::get<std::vector<std::string>>(read_csv_import_file("eibi.csv"));
    std::vector<std::vector<std::string>> wanted;
    for (const std::string& line : lines) {
        auto fields = parse_csv_line(line);
        if (fields.size() < 5 || !parse_integer<std::uint64_t>(fields[0], kInt64Max)) continue;
        fields.resize(5);
        for (std::string& field : fields) field = std::string(without_formula_guard(field));
        wanted.push_back(std::move(fields));
    }
    const auto stored = fuzz::eibi_rows();
    fuzz_require(stored.size() == wanted.size(), "not one row per line of five fields");
    for (std::size_t i = 0; i < stored.size(); ++i)
        fuzz_require(std::equal(stored[i].begin() + 1, stored[i].end(), wanted[i].begin() + 1),
                     "a row's texts are not its line's fields");

    fuzz_require(!export_eibi_csv("export.csv"), "the export failed");
    fuzz_require(!import_eibi_csv("export.csv"), "the exported file was refused");
    fuzz_require(fuzz::eibi_rows() == stored, "exported rows read back differently");
}
