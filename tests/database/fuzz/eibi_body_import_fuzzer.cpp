// The schedule import of a downloaded body of any bytes (ISO-8859-1 or UTF-8).
// What must hold: a committed import stores exactly the rows its lines give, in
// order, as UTF-8; one that is not committed, and one that would store no row,
// leaves the table as it was.
#include "database/eibi.h"
#include "database/eibi_lines.h"
#include "fuzz_database.h"
#include "helpers/fuzz_target.h"
#include "support/utf8.h"
#include "support/windows1252.h"

#include <limits>

KESTRANE_FUZZ_TARGET(eibi_body_import) {
    using namespace kestrane;
    fuzz::enter_work_folder();
    fuzz::ensure_database();
    const auto before = fuzz::eibi_rows();
    const std::string text = schedule_text_to_utf8(std::string(fuzz::as_text(in)));
    fuzz_require(is_valid_utf8(text), "the body did not become UTF-8");

    std::vector<std::vector<std::string>> wanted;
    for_each_line(text, [&](std::string_view line) {
        if (const auto s = parse_eibi_line(line)) {
            constexpr auto kLargest = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
            wanted.push_back({std::to_string(std::min(s->frequency, kLargest)), s->station, s->time,
                              s->language, s->target});
        }
    });
    const EibiImport result = import_eibi(text);
    const auto after = fuzz::eibi_rows();
    if (!result.committed || wanted.empty()) {
        fuzz_require(!result.committed, "an import storing no row was committed");
        fuzz_require(after == before, "an import not committed changed the schedule");
        return;
    }
    fuzz_require(result.stored == wanted.size(), "the count reported is not the rows stored");
    fuzz_require(after == wanted, "the rows stored are not the body's lines");
}
