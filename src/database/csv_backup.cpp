// The six backup operations: exports build the whole file in memory and write it
// through a temporary file; imports read the whole file before touching the database.
#include "csv_backup.h"

#include "database.h"
#include "eibi_table.h"
#include "memories_table.h"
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

template <class T> T field_or(const std::vector<std::string>& fields, std::size_t index, T fallback) {
    if (index >= fields.size()) return fallback;
    return parse_integer<T>(fields[index]).value_or(fallback);
}

// Frequencies are stored as signed 64-bit integers: a larger value is no frequency.
std::int64_t frequency_field(const std::string& text) {
    return static_cast<std::int64_t>(parse_integer<std::uint64_t>(text, kInt64Max).value_or(0));
}

void bind_memory(Statement& insert, const std::vector<std::string>& fields) {
    insert.bind_text(1, fields[0]);
    insert.bind_text(2, fields[1]);
    insert.bind_int64(3, frequency_field(fields[2]));
    insert.bind_text(4, fields[3]); // any text: an unknown mode reads back as AM
    insert.bind_int64(5, field_or<std::int32_t>(fields, 4, 0));
    insert.bind_int64(6, field_or<std::uint8_t>(fields, 5, 1));
    insert.bind_int64(7, field_or<std::uint8_t>(fields, 6, 0));
}

void bind_eibi(Statement& insert, const std::vector<std::string>& fields) {
    insert.bind_int64(1, frequency_field(fields[0]));
    for (int column = 2; column <= 5; ++column)
        insert.bind_text(column, fields[static_cast<std::size_t>(column - 1)]);
}

struct Replacement {
    const char* delete_all;
    const char* insert;
    std::size_t min_fields;
    void (*bind)(Statement&, const std::vector<std::string>&);
};

constexpr Replacement kMemoriesReplacement = {kDeleteAllMemoriesSql, kInsertMemorySql, 4, bind_memory};

constexpr Replacement kEibiReplacement = {eibi_table::kDeleteAll, eibi_table::kInsert, 5, bind_eibi};

// Empties the table and inserts the file's rows in one transaction: the table
// holds the whole file or stays as it was.
std::optional<std::string> replace_table(const std::filesystem::path& path, const Replacement& table) {
    CsvLines read = read_csv_import_file(path);
    if (const auto* error = std::get_if<std::string>(&read)) return *error;
    const auto& lines = std::get<std::vector<std::string>>(read);

    // Asked for by a click: a held database is said at once.
    const Connection db = open_database(LockWait::Brief);
    if (!db) return db.open_error();
    Transaction transaction(db);
    if (transaction.begin_error()) return transaction.begin_error();
    if (db.execute(table.delete_all) && !row_refused(sqlite3_errcode(db.get()))) return db.error_message();
    {
        Statement insert = db.prepare(table.insert);
        if (!insert) return db.error_message();
        for (const std::string& line : lines) {
            const std::vector<std::string> fields = parse_csv_line(line);
            if (fields.size() < table.min_fields) continue;
            table.bind(insert, fields);
            if (auto error = step_row(db, insert, Scope::Transaction)) return error;
        }
    }
    return transaction.commit();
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

// Lines of the file with at least `min_fields` fields: the rows an import would store.
std::variant<CsvFileRows, std::string> rows_in_file(const std::filesystem::path& path,
                                                    std::size_t min_fields) {
    CsvFileRows found;
    CsvLines read = read_csv_import_file(path, &found.windows1252);
    if (auto* error = std::get_if<std::string>(&read)) return std::move(*error);
    for (const std::string& line : std::get<std::vector<std::string>>(read))
        found.rows += parse_csv_line(line).size() >= min_fields;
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
    const DecodedText decoded = decode_foreign_text(std::move(file.content));
    if (windows1252 != nullptr) *windows1252 = decoded.windows1252;
    const std::string& text = decoded.text;

    // A quote toggles the state whether it opens, closes or is doubled inside quotes,
    // so only a line feed with an even count of quotes before it in the record ends it.
    std::vector<std::string> records;
    std::size_t start = 0;
    bool header = true;
    while (start < text.size()) {
        bool quoted = false;
        std::size_t end = start;
        for (; end < text.size(); ++end) {
            if (text[end] == '"')
                quoted = !quoted;
            else if (text[end] == '\n' && !quoted)
                break;
        }
        const bool terminated = end < text.size();
        std::string_view record(text.data() + start, end - start);
        if (terminated && record.ends_with('\r')) record.remove_suffix(1);
        if (!header) records.emplace_back(record);
        header = false;
        start = end + 1;
    }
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
                    {csv_escape(memory.category), csv_escape(memory.name), std::to_string(memory.frequency),
                     mode_text(memory.mode), memory.is_data ? "1" : "0", std::to_string(memory.filter),
                     std::to_string(memory.preamp)});
    }
    return replace_file_atomically(path, content);
}

std::optional<std::string> import_memories_csv(const std::filesystem::path& path) {
    return replace_table(path, kMemoriesReplacement);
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
            append_line(content, {std::to_string(*frequency), csv_escape(*texts[0]), csv_escape(*texts[1]),
                                  csv_escape(*texts[2]), csv_escape(*texts[3])});
        }
    }
    return replace_file_atomically(path, content);
}

std::optional<std::string> import_eibi_csv(const std::filesystem::path& path) {
    return replace_table(path, kEibiReplacement);
}

std::variant<CsvFileRows, std::string> memories_csv_rows(const std::filesystem::path& path) {
    return rows_in_file(path, kMemoriesReplacement.min_fields);
}

std::variant<CsvFileRows, std::string> eibi_csv_rows(const std::filesystem::path& path) {
    return rows_in_file(path, kEibiReplacement.min_fields);
}

std::uint64_t memories_table_rows() {
    return rows_in_table("SELECT COUNT(*) FROM memories");
}

std::uint64_t eibi_table_rows() {
    return rows_in_table("SELECT COUNT(*) FROM eibi");
}

} // namespace kestrane
