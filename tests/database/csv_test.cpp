// The text of the backup files: quoting, splitting, number fields and reading a
// whole import file.
#include "database/csv.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <iterator>
#include <random>
#include <sys/stat.h>

namespace kestrane {
namespace {

using test_support::InTempFolder;
using test_support::write_file;
using Fields = std::vector<std::string>;

// Only a semicolon, a double quote, a line feed or a carriage return brings quotes here; spaces
// and accented letters pass through unchanged, and each inner quote is doubled, so a lone quote
// becomes four characters.
TEST(CsvEscape, QuotesOnlyFieldsThatNeedIt) {
    const std::pair<std::string, std::string> cases[] = {
        {"", ""},
        {"Radio France", "Radio France"},
        {"  spaces kept  ", "  spaces kept  "},
        {"Détresse Marine", "Détresse Marine"},
        {"a;b", "\"a;b\""},
        {"say \"hi\"", "\"say \"\"hi\"\"\""},
        {"\"", "\"\"\"\""},
        {"two\nlines", "\"two\nlines\""},
        {"cr\rhere", "\"cr\rhere\""},
        {";", "\";\""},
    };
    for (const auto& [text, escaped] : cases) EXPECT_EQ(csv_escape(text), escaped) << text;
}

// A quote switches quoting on or off anywhere in a field, not only at its start, so "a\"b;c\"d;e"
// keeps the semicolon between the quotes and gives "ab;cd" then "e". An unclosed quote runs to the
// end of the line, and the empty line is one empty field.
TEST(ParseCsvLine, FollowsTheQuoteRules) {
    const std::pair<std::string, Fields> cases[] = {
        {"", {""}},
        {"a", {"a"}},
        {"a;b;c", {"a", "b", "c"}},
        {"a;", {"a", ""}},
        {";", {"", ""}},
        {";;", {"", "", ""}},
        {" a ; b ", {" a ", " b "}},
        {"\"a;b\";c", {"a;b", "c"}},
        {"\"say \"\"hi\"\"\"", {"say \"hi\""}},
        {"\"\"", {""}},
        {"\"\"\"\"", {"\""}},
        {"a\"b\"c", {"abc"}},
        {"a\"b;c\"d;e", {"ab;cd", "e"}},
        {"\"unclosed;still one", {"unclosed;still one"}},
        {"x;\"\";y", {"x", "", "y"}},
        {"\"📻 RADIO\";5960000", {"📻 RADIO", "5960000"}},
    };
    for (const auto& [line, fields] : cases) EXPECT_EQ(parse_csv_line(line), fields) << line;
}

TEST(ParseCsvLine, ReadsBackWhatEscapeWrote) {
    const Fields fields = {"", "plain", "a;b", "\"quoted\"", "mix \"a;b\" end", ";;", "\"\""};
    std::string line;
    // Fields are joined with a semicolon before each one but the first, so ";;" and "\"\"" must
    // come back as single fields.
    for (std::size_t i = 0; i < fields.size(); ++i) line += (i ? ";" : "") + csv_escape(fields[i]);
    EXPECT_EQ(parse_csv_line(line), fields);
}

// Seeded random fields made of the characters that matter: whatever they hold
// (line breaks aside), escaping and joining them gives a line that parses back to them.
TEST(ParseCsvLine, RandomFieldsSurviveEscapeAndParse) {
    // A fixed seed makes every run try the same 5000 lines, so a failure repeats.
    std::mt19937 generator(7300);
    const std::string alphabet[] = {";", "\"", "\"\"", "a", " ", "é", "📻", ";\"", "\t", "\r"};
    for (int round = 0; round < 5000; ++round) {
        // There are one to eight fields, each built from zero to five alphabet pieces, so empty
        // fields are tried too.
        Fields fields(1 + generator() % 8);
        for (std::string& field : fields)
            for (unsigned n = generator() % 6; n > 0; --n)
                field += alphabet[generator() % std::size(alphabet)];
        std::string line;
        for (std::size_t i = 0; i < fields.size(); ++i) line += (i ? ";" : "") + csv_escape(fields[i]);
        // ASSERT stops at the first line that fails instead of reporting thousands.
        ASSERT_EQ(parse_csv_line(line), fields) << line;
    }
}

TEST(ParseDecimal, SignsDigitsAndRanges) {
    EXPECT_EQ(parse_decimal<std::uint64_t>("14074000"), 14074000u);
    EXPECT_EQ(parse_decimal<std::uint64_t>("+7"), 7u);
    // Overflow is refused rather than wrapped: one past UINT64_MAX gives nullopt, as -1 does for
    // an unsigned type; the second argument acts as a maximum, so 100 is refused under 99.
    EXPECT_EQ(parse_decimal<std::uint64_t>("18446744073709551615"), UINT64_MAX);
    EXPECT_EQ(parse_decimal<std::uint64_t>("18446744073709551616"), std::nullopt);
    EXPECT_EQ(parse_decimal<std::uint64_t>("-1"), std::nullopt);
    EXPECT_EQ(parse_decimal<std::uint64_t>("100", 99), std::nullopt);
    EXPECT_EQ(parse_decimal<std::uint8_t>("255"), 255);
    EXPECT_EQ(parse_decimal<std::uint8_t>("256"), std::nullopt);
    EXPECT_EQ(parse_decimal<std::int32_t>("-2147483648"), INT32_MIN);
    EXPECT_EQ(parse_decimal<std::int32_t>("2147483648"), std::nullopt);
    EXPECT_EQ(parse_decimal<std::int64_t>("-9223372036854775808"), INT64_MIN);
    EXPECT_EQ(parse_decimal<std::int64_t>("-9223372036854775809"), std::nullopt);
    EXPECT_EQ(parse_decimal<std::int64_t>("-0"), 0);
    // Only an optional sign and ASCII digits are accepted; spaces, fractions, exponents, hex,
    // doubled signs and a non-ASCII digit all give nullopt.
    for (const char* bad : {"", "+", "-", " 1", "1 ", "1.5", "1e3", "0x10", "++1", "+-1", "١"})
        EXPECT_EQ(parse_decimal<std::int64_t>(bad), std::nullopt) << bad;
}

using CsvImportFile = InTempFolder;

// A read error becomes a test failure plus an empty list, so a case that expects no lines still
// fails.
Fields lines_of(const std::filesystem::path& path) {
    CsvLines read = read_csv_import_file(path);
    if (const auto* error = std::get_if<std::string>(&read)) {
        ADD_FAILURE() << *error;
        return {};
    }
    return std::get<Fields>(read);
}

// Gives an empty text when the read succeeded, so a comparison with an expected message fails
// either way.
std::string error_of(const std::filesystem::path& path) {
    CsvLines read = read_csv_import_file(path);
    const auto* error = std::get_if<std::string>(&read);
    return error ? *error : std::string();
}

// The first line is dropped whatever it holds. Only a carriage return right before a line feed is
// removed, so "a\r\r\n" keeps one and a lone "\r" inside a line stays. A final line feed adds no
// line, but blank lines in between are kept.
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
        {"\xEF\xBB\xBFkey;value\nk;v\n", {"k;v"}}, // a spreadsheet's byte-order mark stays in the header
    };
    for (const auto& [content, lines] : cases) {
        // Each case rewrites the same file, so the read sees only that case's content.
        write_file("in.csv", content);
        EXPECT_EQ(lines_of("in.csv"), lines) << content;
    }
}

TEST_F(CsvImportFile, UnreadableFilesGiveTheirErrorText) {
    std::filesystem::create_directory("folder");
    ::mkfifo("pipe", 0600);
    // The literal is split so that the hex escape stops after E7 instead of taking the following
    // "a" as another hex digit; that lone byte is not valid UTF-8.
    write_file("latin1.csv", "key;value\nstation;Radio Fran\xE7"
                             "aise\n");
    // A missing parent folder and an empty path read as a missing file.
    EXPECT_EQ(error_of("missing.csv"), "No such file or directory");
    EXPECT_EQ(error_of("no/such/folder/file.csv"), "No such file or directory");
    EXPECT_EQ(error_of("folder"), "Is a directory");
    EXPECT_EQ(error_of("pipe"), "ce n'est pas un fichier ordinaire"); // and no hang waiting for a writer
    EXPECT_EQ(error_of("latin1.csv"), "le fichier n'est pas du texte UTF-8 valide");
    EXPECT_EQ(error_of(""), "No such file or directory");
}

} // namespace
} // namespace kestrane
