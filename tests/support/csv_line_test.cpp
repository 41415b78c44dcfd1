// One line of the backup files: quoting and splitting.
#include "support/csv_line.h"

#include <gtest/gtest.h>

#include <iterator>
#include <random>

namespace kestrane {
namespace {

using Fields = std::vector<std::string>;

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
    for (std::size_t i = 0; i < fields.size(); ++i) line += (i ? ";" : "") + csv_escape(fields[i]);
    EXPECT_EQ(parse_csv_line(line), fields);
}

// Seeded random fields made of the characters that matter: whatever they hold
// (line breaks aside), escaping and joining them gives a line that parses back to them.
TEST(ParseCsvLine, RandomFieldsSurviveEscapeAndParse) {
    std::mt19937 generator(7300);
    const std::string alphabet[] = {";", "\"", "\"\"", "a", " ", "é", "📻", ";\"", "\t", "\r"};
    for (int round = 0; round < 5000; ++round) {
        Fields fields(1 + generator() % 8);
        for (std::string& field : fields)
            for (unsigned n = generator() % 6; n > 0; --n)
                field += alphabet[generator() % std::size(alphabet)];
        std::string line;
        for (std::size_t i = 0; i < fields.size(); ++i) line += (i ? ";" : "") + csv_escape(fields[i]);
        ASSERT_EQ(parse_csv_line(line), fields) << line;
    }
}

} // namespace
} // namespace kestrane
