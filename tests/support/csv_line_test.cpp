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

// A text a spreadsheet would start a formula with gets a "'" inside quotes, and
// reads back as it was, a text that begins with "'" itself included.
TEST(CsvEscapeText, GuardsFormulasAndReadsBackEveryText) {
    const std::pair<std::string, std::string> cases[] = {
        {"=HYPERLINK(\"x\")", "\"'=HYPERLINK(\"\"x\"\")\""},
        {"+33 relais", "\"'+33 relais\""},
        {"-10 dB", "\"'-10 dB\""},
        {"@SUM(A1)", "\"'@SUM(A1)\""},
        {"\tTab", "\"'\tTab\""},
        {"\rCR", "\"'\rCR\""},
        {"'=A1", "\"''=A1\""}, // an apostrophe of its own before a formula: one more
        {"''-1", "\"'''-1\""},
        {"=a;b", "\"'=a;b\""},
        {"'quoted'", "'quoted'"}, // an apostrophe before anything else stays as it is
        {"'", "'"},
        {"''", "''"},
        {"Radio = FM", "Radio = FM"}, // only the first character counts
        {"a;b", "\"a;b\""},
        {"", ""},
    };
    for (const auto& [text, written] : cases) {
        EXPECT_EQ(csv_escape_text(text), written) << text;
        const Fields read = parse_csv_line(csv_escape_text(text) + ";7100000");
        ASSERT_EQ(read.size(), 2u) << text;
        EXPECT_EQ(without_formula_guard(read[0]), text);
        EXPECT_EQ(read[1], "7100000");
    }
    // What another program wrote: a lone guard comes off, any other apostrophe stays.
    EXPECT_EQ(without_formula_guard("'=1+1"), "=1+1");
    EXPECT_EQ(without_formula_guard("'Allo"), "'Allo");
    EXPECT_EQ(without_formula_guard("=1+1"), "=1+1");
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
