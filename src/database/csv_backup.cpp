// The six backup operations: exports build the whole file in memory and write it
// through a temporary file; imports read the whole file before touching the
// database, then walk its records in place.
#include "csv_backup.h"

#include "database.h"
#include "eibi_table.h"
#include "memories_table.h"
#include "memory_rules.h"
#include "settings_table.h"
#include "support/csv_line.h"
#include "support/int64_saturation.h"
#include "support/integer_text.h"
#include "support/windows1252.h"
#include "system/atomic_file.h"
#include "system/plain_file.h"
#include "transaction.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string_view>
#include <vector>

namespace kestrane {

namespace {

// A failed step that refused only this one row; any other failure (locked, full,
// I/O, read-only) would refuse every following row too, after waiting for the busy
// timeout each time, and can end the transaction behind our back.
bool row_refused(int code) {
    switch (code & 0xFF) {
    case SQLITE_CONSTRAINT:
    case SQLITE_MISMATCH:
    case SQLITE_TOOBIG:
    case SQLITE_RANGE:
        return true;
    default:
        return false;
    }
}

enum class Scope { Transaction, EachRow };

// Runs the statement once with the bindings in place; nullopt when the row went in
// or was refused on its own, else the error that ends the import (also when the
// engine has ended the transaction: later rows would be committed one by one).
std::optional<std::string> step_row(const Connection& db, Statement& statement, Scope scope) {
    const int code = statement.step();
    std::optional<std::string> error;
    const bool transaction_lost = scope == Scope::Transaction && !db.in_transaction();
    if (code != SQLITE_DONE && (!row_refused(code) || transaction_lost)) error = db.error_message();
    statement.reset();
    return error;
}

// A file's records after its header, each with the number of the line it starts
// on (the header is line 1). A quote toggles the state whether it opens, closes
// or is doubled inside quotes, so only a line feed with an even count of quotes
// before it in the record ends it.
template <class Each> void for_each_record(std::string_view text, Each&& each) {
    std::size_t start = 0;
    std::uint64_t line = 1;
    bool header = true;
    while (start < text.size()) {
        bool quoted = false;
        std::size_t end = start;
        std::uint64_t breaks = 0;
        for (; end < text.size(); ++end) {
            if (text[end] == '"')
                quoted = !quoted;
            else if (text[end] == '\n') {
                if (!quoted) break;
                ++breaks;
            }
        }
        const bool terminated = end < text.size();
        std::string_view record(text.data() + start, end - start);
        if (terminated && record.ends_with('\r')) record.remove_suffix(1);
        if (!header) each(record, line);
        header = false;
        line += breaks + 1;
        start = end + 1;
    }
}

// The whole file read and decoded, or why it cannot be.
std::variant<DecodedText, std::string> read_import_text(const std::filesystem::path& path) {
    PlainFile file = read_plain_file(path);
    switch (file.status) {
    case PlainFile::Status::Read:
        break;
    case PlainFile::Status::NotPlain:
        // A device or a FIFO could be endless (/dev/zero): only plain files are backups.
        return std::string("ce n'est pas un fichier ordinaire");
    case PlainFile::Status::Missing:
    case PlainFile::Status::Failed:
        return std::string(std::strerror(file.error));
    }
    return decode_foreign_text(std::move(file.content));
}

// An optional small number: absent or empty gives the fallback; otherwise it
// must read and pass the rule.
template <class Rule>
bool optional_field(const std::vector<std::string>& fields, std::size_t index, std::uint64_t fallback,
                    Rule&& rule, std::uint64_t& value) {
    if (index >= fields.size() || fields[index].empty()) {
        value = fallback;
        return true;
    }
    const auto read = parse_integer<std::uint64_t>(fields[index]);
    if (!read || !rule(*read)) return false;
    value = *read;
    return true;
}

// Each binder checks the record and, when it is a row and `insert` is given,
// binds its values; false: the record is refused.
bool bind_memory(Statement* insert, const std::vector<std::string>& fields) {
    if (fields.size() < 4) return false;
    const std::string_view category = without_formula_guard(fields[0]);
    const std::string_view name = without_formula_guard(fields[1]);
    const auto frequency = parse_integer<std::uint64_t>(fields[2]);
    const auto mode = mode_from_text(fields[3]);
    std::uint64_t is_data = 0, filter = 0, preamp = 0;
    const bool fits = frequency && mode && !blank_text(category) && !blank_text(name) &&
                      optional_field(
                          fields, 4, 0, [](std::uint64_t v) { return v <= 1; }, is_data) &&
                      optional_field(fields, 5, kMinFilter, in_filter_range, filter) &&
                      optional_field(fields, 6, 0, in_preamp_range, preamp) &&
                      fits_the_radio(*frequency, filter, preamp);
    if (!fits) return false;
    if (insert == nullptr) return true;
    insert->bind_text(1, category);
    insert->bind_text(2, name);
    insert->bind_int64(3, static_cast<std::int64_t>(*frequency));
    insert->bind_text(4, mode_text(*mode));
    insert->bind_int64(5, static_cast<std::int64_t>(is_data));
    insert->bind_int64(6, static_cast<std::int64_t>(filter));
    insert->bind_int64(7, static_cast<std::int64_t>(preamp));
    return true;
}

// A schedule lists what is heard, below and above the radio's range too: the
// frequency only has to be a number the table holds.
bool bind_eibi(Statement* insert, const std::vector<std::string>& fields) {
    if (fields.size() < 5) return false;
    const auto frequency = parse_integer<std::uint64_t>(fields[0], kInt64Max);
    if (!frequency) return false;
    if (insert == nullptr) return true;
    insert->bind_int64(1, static_cast<std::int64_t>(*frequency));
    for (int column = 2; column <= 5; ++column)
        insert->bind_text(column, without_formula_guard(fields[static_cast<std::size_t>(column - 1)]));
    return true;
}

struct Replacement {
    const char* delete_all;
    const char* insert;
    bool (*bind)(Statement*, const std::vector<std::string>&);
};

constexpr Replacement kMemoriesReplacement = {kDeleteAllMemoriesSql, kInsertMemorySql, bind_memory};

constexpr Replacement kEibiReplacement = {eibi_table::kDeleteAll, eibi_table::kInsert, bind_eibi};

// An empty record (a blank line at the end, say) is no row, and not refused.
bool empty_record(std::string_view record) {
    return record.find_first_not_of(" \t;") == std::string_view::npos;
}

void count_refusal(CsvFileRows& rows, std::uint64_t line) {
    ++rows.refused;
    if (rows.refused_lines.size() < kNamedRefusals) rows.refused_lines.push_back(line);
}

// Every record of the decoded text through `bind` (false: refused; true: `step`
// may store it, or fail the whole walk with an error). Progress and the stop
// request are looked at every kCsvProgressRecords records.
template <class Step>
std::optional<std::string> walk_records(std::string_view text, Statement* statement, const Replacement& table,
                                        CsvProgress* progress, CsvFileRows& rows, Step&& step) {
    std::optional<std::string> error;
    std::uint64_t records = 0;
    for_each_record(text, [&](std::string_view record, std::uint64_t line) {
        if (error) return;
        if (progress != nullptr && ++records % kCsvProgressRecords == 0) {
            progress->records.store(records);
            if (progress->report) progress->report(records);
            if (progress->stop.load()) {
                error = kCsvImportStopped;
                return;
            }
        }
        if (empty_record(record)) return;
        if (!table.bind(statement, parse_csv_line(record))) {
            count_refusal(rows, line);
            return;
        }
        error = step(line);
    });
    if (progress != nullptr) progress->records.store(records);
    return error;
}

// Empties the table and inserts the file's rows in one transaction: the table
// holds the whole file or stays as it was.
CsvTableImport replace_table(const std::filesystem::path& path, const Replacement& table,
                             CsvProgress* progress) {
    CsvTableImport result;
    auto read = read_import_text(path);
    if (auto* error = std::get_if<std::string>(&read)) {
        result.error = std::move(*error);
        return result;
    }
    const DecodedText& decoded = std::get<DecodedText>(read);
    result.rows.windows1252 = decoded.windows1252;

    // Asked for by a click: a held database is said at once.
    const Connection db = open_database(LockWait::Brief);
    if (!db) {
        result.error = db.open_error();
        return result;
    }
    Transaction transaction(db);
    if (transaction.begin_error()) {
        result.error = transaction.begin_error();
        return result;
    }
    if (db.execute(table.delete_all) && !row_refused(sqlite3_errcode(db.get()))) {
        result.error = db.error_message();
        return result;
    }
    {
        Statement insert = db.prepare(table.insert);
        if (!insert) {
            result.error = db.error_message();
            return result;
        }
        result.error = walk_records(decoded.text, &insert, table, progress, result.rows,
                                    [&](std::uint64_t line) -> std::optional<std::string> {
                                        const int changes = sqlite3_total_changes(db.get());
                                        auto error = step_row(db, insert, Scope::Transaction);
                                        if (error) return error;
                                        // A row the table itself refused (a trigger, a constraint).
                                        if (sqlite3_total_changes(db.get()) != changes)
                                            ++result.rows.rows;
                                        else
                                            count_refusal(result.rows, line);
                                        return std::nullopt;
                                    });
        if (result.error) return result;
    }
    result.error = transaction.commit();
    return result;
}

void append_line(std::string& content, std::initializer_list<std::string_view> fields) {
    bool first = true;
    for (std::string_view field : fields) {
        if (!first) content += ';';
        content += field;
        first = false;
    }
    content += '\n';
}

std::string file_start(const char* header) {
    std::string content = header;
    content += '\n';
    return content;
}

// What the file's records would give, checked as the import checks them.
std::variant<CsvFileRows, std::string> rows_in_file(const std::filesystem::path& path,
                                                    const Replacement& table, CsvProgress* progress) {
    CsvFileRows found;
    auto read = read_import_text(path);
    if (auto* error = std::get_if<std::string>(&read)) return std::move(*error);
    const DecodedText& decoded = std::get<DecodedText>(read);
    found.windows1252 = decoded.windows1252;
    auto error = walk_records(decoded.text, nullptr, table, progress, found, [&](std::uint64_t) {
        ++found.rows;
        return std::optional<std::string>();
    });
    if (error) return std::move(*error);
    return found;
}

std::uint64_t rows_in_table(const char* count_sql) {
    const Connection db = open_existing_database();
    if (!db) return 0;
    Statement count = db.prepare(count_sql);
    if (!count || count.step() != SQLITE_ROW) return 0;
    return static_cast<std::uint64_t>(count.column_int64(0).value_or(0));
}

} // namespace

CsvLines read_csv_import_file(const std::filesystem::path& path, bool* windows1252) {
    auto read = read_import_text(path);
    if (auto* error = std::get_if<std::string>(&read)) return std::move(*error);
    const DecodedText& decoded = std::get<DecodedText>(read);
    if (windows1252 != nullptr) *windows1252 = decoded.windows1252;
    std::vector<std::string> records;
    for_each_record(decoded.text,
                    [&](std::string_view record, std::uint64_t) { records.emplace_back(record); });
    return records;
}

std::optional<std::string> export_settings_csv(const std::filesystem::path& path) {
    return export_settings_rows_csv(path, load_settings());
}

std::optional<std::string> export_settings_rows_csv(const std::filesystem::path& path,
                                                    const SettingsMap& settings) {
    std::vector<std::pair<std::string_view, std::string_view>> rows(settings.begin(), settings.end());
    std::sort(rows.begin(), rows.end());
    std::string content = file_start(kSettingsCsvHeader);
    for (const auto& [key, value] : rows) append_line(content, {csv_escape(key), csv_escape(value)});
    return replace_file_atomically(path, content);
}

std::optional<std::string> import_settings_csv(const std::filesystem::path& path) {
    std::vector<std::pair<std::string, std::string>> stored;
    return import_settings_csv_into(path, stored);
}

std::optional<std::string> import_settings_csv_into(const std::filesystem::path& path,
                                                    std::vector<std::pair<std::string, std::string>>& stored,
                                                    bool* windows1252) {
    CsvLines read = read_csv_import_file(path, windows1252);
    if (const auto* error = std::get_if<std::string>(&read)) return *error;
    // Opened at the first line with a key and a value: a file without one touches nothing.
    Connection db;
    Statement upsert;
    for (const std::string& line : std::get<std::vector<std::string>>(read)) {
        const std::vector<std::string> fields = parse_csv_line(line);
        if (fields.size() < 2) continue;
        if (!upsert) {
            db = open_database(LockWait::Brief);
            if (!db) return db.open_error();
            upsert = db.prepare(kUpsertSettingSql);
            if (!upsert) return db.error_message();
        }
        upsert.bind_text(1, fields[0]);
        upsert.bind_text(2, fields[1]);
        const int changes_before = sqlite3_total_changes(db.get());
        if (auto error = step_row(db, upsert, Scope::EachRow)) return error;
        if (sqlite3_total_changes(db.get()) != changes_before) stored.emplace_back(fields[0], fields[1]);
    }
    return std::nullopt;
}

std::optional<std::string> export_memories_csv(const std::filesystem::path& path) {
    std::string content = file_start(kMemoriesCsvHeader);
    for (const Memory& memory : list_memories()) {
        append_line(content,
                    {csv_escape_text(memory.category), csv_escape_text(memory.name),
                     std::to_string(memory.frequency), mode_text(memory.mode), memory.is_data ? "1" : "0",
                     std::to_string(memory.filter), std::to_string(memory.preamp)});
    }
    return replace_file_atomically(path, content);
}

std::optional<std::string> import_memories_csv(const std::filesystem::path& path) {
    return import_memories_csv_rows(path).error;
}

CsvTableImport import_memories_csv_rows(const std::filesystem::path& path, CsvProgress* progress) {
    return replace_table(path, kMemoriesReplacement, progress);
}

std::optional<std::string> export_eibi_csv(const std::filesystem::path& path) {
    std::string content = file_start(kEibiCsvHeader);
    {
        const Connection db = open_database();
        if (!db) return db.open_error();
        Statement rows = db.prepare(eibi_table::kSelectAll);
        if (!rows) return db.error_message();
        for (;;) {
            const int code = rows.step();
            if (code == SQLITE_DONE) break;
            if (code != SQLITE_ROW) return db.error_message(); // nothing written yet
            const auto frequency = rows.column_int64(0);
            std::optional<std::string> texts[4];
            for (int column = 1; column <= 4; ++column) texts[column - 1] = rows.column_text(column);
            // A row another program left unreadable (NULL, not text) is invisible to the program too.
            if (!frequency || !texts[0] || !texts[1] || !texts[2] || !texts[3]) continue;
            append_line(content,
                        {std::to_string(*frequency), csv_escape_text(*texts[0]), csv_escape_text(*texts[1]),
                         csv_escape_text(*texts[2]), csv_escape_text(*texts[3])});
        }
    }
    return replace_file_atomically(path, content);
}

std::optional<std::string> import_eibi_csv(const std::filesystem::path& path) {
    return import_eibi_csv_rows(path).error;
}

CsvTableImport import_eibi_csv_rows(const std::filesystem::path& path, CsvProgress* progress) {
    return replace_table(path, kEibiReplacement, progress);
}

std::variant<CsvFileRows, std::string> memories_csv_rows(const std::filesystem::path& path,
                                                         CsvProgress* progress) {
    return rows_in_file(path, kMemoriesReplacement, progress);
}

std::variant<CsvFileRows, std::string> eibi_csv_rows(const std::filesystem::path& path,
                                                     CsvProgress* progress) {
    return rows_in_file(path, kEibiReplacement, progress);
}

std::uint64_t memories_table_rows() {
    return rows_in_table("SELECT COUNT(*) FROM memories");
}

std::uint64_t eibi_table_rows() {
    return rows_in_table("SELECT COUNT(*) FROM eibi");
}

} // namespace kestrane
