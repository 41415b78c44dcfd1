// Reading a whole import file: its lines after the header, or why it cannot be read.
#include "database/csv_backup.h"
#include "helpers/temp_folder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sys/stat.h>

namespace kestrane {
namespace {

using test_support::InTempFolder;
using test_support::write_file;
using Fields = std::vector<std::string>;

using CsvImportFile = InTempFolder;

Fields lines_of(const std::filesystem::path& path) {
    CsvLines read = read_csv_import_file(path);
    if (const auto* error = std::get_if<std::string>(&read)) {
        ADD_FAILURE() << *error;
        return {};
    }
    return std::get<Fields>(read);
}

std::string error_of(const std::filesystem::path& path) {
    CsvLines read = read_csv_import_file(path);
    const auto* error = std::get_if<std::string>(&read);
    return error ? *error : std::string();
}

TEST_F(CsvImportFile, DropsTheHeaderAndSplitsAtLineFeeds) {
    const std::pair<std::string, Fields> cases[] = {
        {"", {}},
        {"header", {}},
        {"header\n", {}},
        {"anything at all;x;y\na\nb\n", {"a", "b"}},
        {"h\na\nb", {"a", "b"}},         // no line feed at the end
        {"h\r\na\r\nb\r\n", {"a", "b"}}, // one carriage return before each line feed removed
        {"h\na\r\r\n", {"a\r"}},
        {"h\na\rb\n", {"a\rb"}},
        {"h\n\n\na\n", {"", "", "a"}},
        {"h\na\n\n", {"a", ""}},
        {"\xEF\xBB\xBFkey;value\nk;v\n", {"k;v"}}, // a spreadsheet's byte-order mark is skipped
        // A record ends where the export ends one: at a line feed outside quotes.
        {"h\n\"a\nb\";c\nd\n", {"\"a\nb\";c", "d"}},
        {"h\r\n\"a\r\nb\";c\r\n", {"\"a\r\nb\";c"}},
        {"h\n\"say \"\"hi\"\"\nthere\";x\ny\n", {"\"say \"\"hi\"\"\nthere\";x", "y"}},
        {"h\na\"b\nc\"d\ne\n", {"a\"b\nc\"d", "e"}}, // a quote opens anywhere in a field
        {"h\n\"never closed\nx\ny", {"\"never closed\nx\ny"}},
        {"\"head\ner\"\nrow\n", {"row"}}, // the header is a whole record too
    };
    for (const auto& [content, lines] : cases) {
        write_file("in.csv", content);
        EXPECT_EQ(lines_of("in.csv"), lines) << content;
    }
}

TEST_F(CsvImportFile, TextThatIsNotUtf8IsReadAsWindows1252AndSaidSo) {
    write_file("latin1.csv", "key;value\r\nstation;Radio Fran\xE7"
                             "aise \x80\r\n");
    bool windows1252 = false;
    CsvLines read = read_csv_import_file("latin1.csv", &windows1252);
    ASSERT_TRUE(std::holds_alternative<Fields>(read));
    EXPECT_EQ(std::get<Fields>(read), (Fields{"station;Radio Française €"}));
    EXPECT_TRUE(windows1252);
    write_file("utf8.csv", "\xEF\xBB\xBFkey;value\nstation;Radio Française\n");
    read = read_csv_import_file("utf8.csv", &windows1252);
    EXPECT_EQ(std::get<Fields>(read), (Fields{"station;Radio Française"}));
    EXPECT_FALSE(windows1252);
}

TEST_F(CsvImportFile, UnreadableFilesGiveTheirErrorText) {
    std::filesystem::create_directory("folder");
    ::mkfifo("pipe", 0600);

    EXPECT_EQ(error_of("missing.csv"), "No such file or directory");
    EXPECT_EQ(error_of("no/such/folder/file.csv"), "No such file or directory");
    EXPECT_EQ(error_of("folder"), "Is a directory");
    EXPECT_EQ(error_of("pipe"), "ce n'est pas un fichier ordinaire"); // and no hang waiting for a writer
    EXPECT_EQ(error_of(""), "No such file or directory");
}

} // namespace
} // namespace kestrane
