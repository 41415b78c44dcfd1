#include "gui/app/app_state.h"
#include "gui/app/help_text.h"
#include "helpers/temp_folder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace kestrane {
namespace {

using test_support::read_file;
using test_support::write_file;

class HelpText : public test_support::InTempFolder {};

TEST_F(HelpText, BuiltInTextIsTenLinesOfUtf8WithLineFeedsOnly) {
    const std::string_view text = kBuiltInHelpText;
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 10);
    EXPECT_TRUE(text.ends_with('\n'));
    EXPECT_EQ(text.find('\r'), std::string_view::npos);
    EXPECT_FALSE(text.starts_with("\xEF\xBB\xBF"));
    EXPECT_TRUE(text.starts_with(std::string(60, '=') + "\n              KESTRANE - MINI WIKI\n" +
                                 std::string(60, '=') +
                                 "\nFichier info.txt \xC3\xA9"
                                 "ditable.\n\n"));
    EXPECT_NE(
        text.find("\n1. CONFIGURATION INITIALE : Ouvrez \"\xE2\x9A\x99 Param\xC3\xA8tres de "
                  "Communication\", choisissez le port COM de l'IC-7300 (115200 bauds) et connectez.\n"),
        std::string_view::npos);
    EXPECT_TRUE(text.ends_with("\n5. BACKUPS : Sauvegardes de vos configurations et de vos m\xC3\xA9moires "
                               "compl\xC3\xA8tes au format CSV.\n"));
    EXPECT_EQ(text.size(), 708u);
}

TEST_F(HelpText, MissingFileIsRecreatedByteForByte) {
    EXPECT_EQ(load_help_text(), kBuiltInHelpText);
    EXPECT_EQ(read_file("info.txt"), kBuiltInHelpText);
    // Written beside it and linked into place: nothing else is left in the folder.
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator("."))
        names.push_back(entry.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string>{"info.txt"});
}

TEST_F(HelpText, ExistingFileIsShownAsIsAndNotRewritten) {
    const std::string own = "Mes notes\r\nligne deux sans fin de ligne \xE2\x9C\x88";
    write_file("info.txt", own);
    EXPECT_EQ(load_help_text(), own);
    EXPECT_EQ(read_file("info.txt"), own);
}

TEST_F(HelpText, EmptyFileGivesEmptyText) {
    write_file("info.txt", "");
    EXPECT_EQ(load_help_text(), "");
    EXPECT_EQ(read_file("info.txt"), "");
}

TEST_F(HelpText, ByteOrderMarkIsNotPartOfTheText) {
    write_file("info.txt", "\xEF\xBB\xBFGuide\n");
    EXPECT_EQ(load_help_text(), "Guide\n");
    EXPECT_EQ(read_file("info.txt"), "\xEF\xBB\xBFGuide\n");
}

TEST_F(HelpText, ReloadShowsEditsAndKeepsTheTextWhenTheFileIsGone) {
    std::string text = load_help_text();
    write_file("info.txt", "nouveau texte\n");
    EXPECT_TRUE(reload_help_text(text));
    EXPECT_EQ(text, "nouveau texte\n");

    std::filesystem::remove("info.txt");
    EXPECT_FALSE(reload_help_text(text));
    EXPECT_EQ(text, "nouveau texte\n");
    EXPECT_FALSE(std::filesystem::exists("info.txt"));
}

// Files that exist but cannot be used are the operator's: the built-in text is shown,
// the file is left exactly as it was, and a reload keeps the text on screen.
TEST_F(HelpText, NotepadsWindows1252IsReadAndSaidSoAndTheFileIsKept) {
    // "Fréquence et réglages – œuvre", as Notepad on a French Windows saves it.
    const std::string windows1252 = "Fr\xE9quence et r\xE9glages \x96 \x9Cuvre\r\n";
    write_file("info.txt", windows1252);
    bool converted = false;
    EXPECT_EQ(load_help_text(&converted), "Fréquence et réglages – œuvre\r\n");
    EXPECT_TRUE(converted);
    EXPECT_EQ(read_file("info.txt"), windows1252) << "left as it is";

    AppState app;
    reload_help(app);
    EXPECT_EQ(app.help_text, "Fréquence et réglages – œuvre\r\n");
    EXPECT_EQ(app.help_status, kHelpReadAsWindows1252);
    // A byte-order mark before UTF-8 is no text either.
    write_file("info.txt", "\xEF\xBB\xBFÉté\n");
    reload_help(app);
    EXPECT_EQ(app.help_text, "Été\n");
    EXPECT_EQ(app.help_status, "info.txt rechargé.");
    // A reload that cannot read keeps the text, and no longer silently.
    std::filesystem::remove("info.txt");
    reload_help(app);
    EXPECT_EQ(app.help_text, "Été\n");
    EXPECT_EQ(app.help_status, "info.txt introuvable ou illisible : le texte affiché reste.");
}

TEST_F(HelpText, UnreadableNamesShowTheBuiltInTextAndAreLeftAlone) {
    std::filesystem::create_directory("info.txt");
    EXPECT_EQ(load_help_text(), kBuiltInHelpText);
    EXPECT_TRUE(std::filesystem::is_directory("info.txt"));
    std::filesystem::remove("info.txt");

    // A link to nowhere: writing through it would create a file elsewhere.
    std::filesystem::create_symlink("elsewhere.txt", "info.txt");
    EXPECT_EQ(load_help_text(), kBuiltInHelpText);
    EXPECT_TRUE(std::filesystem::is_symlink("info.txt"));
    EXPECT_FALSE(std::filesystem::exists("elsewhere.txt"));
}

// Names that are not plain files would hang or flood the start-up if read.
TEST_F(HelpText, SpecialFilesAreNotReadAndAreLeftAlone) {
    ASSERT_EQ(::mkfifo("info.txt", 0600), 0); // no writer: reading it would wait forever
    EXPECT_EQ(load_help_text(), kBuiltInHelpText);
    std::string text = "avant";
    EXPECT_FALSE(reload_help_text(text));
    EXPECT_EQ(text, "avant");
    EXPECT_EQ(std::filesystem::status("info.txt").type(), std::filesystem::file_type::fifo);
    std::filesystem::remove("info.txt");

    std::filesystem::create_symlink("/dev/zero", "info.txt"); // endless bytes
    EXPECT_EQ(load_help_text(), kBuiltInHelpText);
    EXPECT_TRUE(std::filesystem::is_symlink("info.txt"));
}

TEST_F(HelpText, FileWithoutReadPermissionIsLeftAlone) {
    write_file("info.txt", "secret\n");
    ::chmod("info.txt", 0);
    if (::access("info.txt", R_OK) == 0) GTEST_SKIP() << "permission bits do not stop this user (root)";
    EXPECT_EQ(load_help_text(), kBuiltInHelpText);
    ::chmod("info.txt", 0600);
    EXPECT_EQ(read_file("info.txt"), "secret\n");
}

} // namespace
} // namespace kestrane
