// The download job against an HTTP server of the test's own on 127.0.0.1: the
// status texts it reports, and the table after each outcome.
#include "database/database.h"
#include "database/eibi.h"
#include "gui/app/eibi_download.h"
#include "helpers/environment.h"
#include "helpers/http_server.h"
#include "helpers/temp_folder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace kestrane {
namespace {

using namespace std::chrono_literals;
using test_support::HttpServer;

constexpr const char* kStarting = "Téléchargement de la base EiBi (A26)...";
constexpr const char* kImporting = "Importation dans SQLite (Transaction)...";

// Reads the real schedule file from the test data folder; the first test's exact counts depend on
// this file.
std::string real_schedule() {
    return test_support::read_file(std::filesystem::path(KESTRANE_TEST_DATA) / "eibi" / "sked-a25.csv");
}

// SetUp creates the database and stores one station, "Avant" at 6070 kHz. Each outcome can then
// tell whether the table was replaced or left alone.
class EibiDownload : public test_support::InTempFolder {
  protected:
    void SetUp() override {
        init_and_load_memories();
        ASSERT_TRUE(import_eibi("6070;0000-2400;;D;Avant;G;D\n").committed);
    }

    // Runs the whole job; the texts it reported, in order.
    std::vector<std::string> download(EibiDownloadOptions options) {
        std::vector<std::string> texts;
        EibiJob job;
        download_eibi(options, job,
                      [&](std::string text) {
                          texts.push_back(std::move(text));
                          return true;
                      },
                      {});
        EXPECT_TRUE(job.finished.load());
        return texts;
    }

    // Short connect and stall times keep the failing cases brief.
    static EibiDownloadOptions at(const std::string& url) {
        EibiDownloadOptions options;
        options.url = url;
        options.connect_timeout = 5s;
        options.stall_time = 2s;
        return options;
    }

    // True only when the table still holds exactly the station stored by SetUp.
    static bool previous_rows_kept() {
        const auto rows = stations_near(6070000);
        return rows.size() == 1 && rows[0].station == "Avant";
    }
};

TEST_F(EibiDownload, TheRealScheduleIsStoredWithItsAccents) {
    // The same body is served once with its length announced and once without.
    for (const auto reply : {HttpServer::Reply::Body, HttpServer::Reply::BodyNoLength}) {
        HttpServer server(reply, real_schedule());
        std::vector<std::string> progress_seen;
        EibiJob job;
        std::vector<std::string> texts;
        download_eibi(
            at(server.url()), job,
            [&](std::string text) {
                texts.push_back(std::move(text));
                return true;
            },
            [] {});
        EXPECT_EQ(texts,
                  (std::vector<std::string>{kStarting, kImporting, "Succès ! 9750 stations enregistrées."}));
        // 533212 bytes are received either way. announced is that number only when the server sent
        // the length, and 0 otherwise.
        EXPECT_EQ(job.received.load(), 533212u);
        EXPECT_EQ(job.announced.load(), reply == HttpServer::Reply::Body ? 533212u : 0u);
        const auto saturno = search_eibi("Saturno", 0);
        ASSERT_EQ(saturno.size(), 1u);
        EXPECT_EQ(saturno[0].station, "Rádio Saturno");
        EXPECT_FALSE(previous_rows_kept());
        // One row does not replace a whole schedule: the next case starts from an empty table.
        ASSERT_EQ(open_database().execute("DELETE FROM eibi"), std::nullopt);
        ASSERT_TRUE(import_eibi("6070;0000-2400;;D;Avant;G;D\n").committed);
    }
}

TEST_F(EibiDownload, EveryFailureIsReportedAndLeavesTheTableAlone) {
    const std::string body = real_schedule();
    struct Case {
        const char* what;
        std::optional<HttpServer::Reply> reply; // none: a port where nothing listens
        std::uint64_t max_body;
        std::string expected; // the last text, or its beginning for network errors
    };
    // The default body limit, used by every case except the two that lower it to 100000 bytes,
    // below the schedule's 533212.
    const std::uint64_t cap = EibiDownloadOptions{}.max_body;
    const Case cases[] = {
        {"not found", HttpServer::Reply::NotFound, cap, "Erreur réseau : HTTP 404"},
        {"refused", std::nullopt, cap, "Erreur réseau : "},
        {"no answer", HttpServer::Reply::Silent, cap, "Erreur réseau : "},
        {"cut short", HttpServer::Reply::CutShort, cap, "Erreur lors de la lecture des données réseau."},
        {"stalls mid-body", HttpServer::Reply::Stall, cap, "Erreur lors de la lecture des données réseau."},
        {"announced over the cap", HttpServer::Reply::Body, 100000,
         "Erreur lors de la lecture des données réseau."},
        {"grows over the cap", HttpServer::Reply::BodyNoLength, 100000,
         "Erreur lors de la lecture des données réseau."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::optional<HttpServer> server;
        // By default the address points at a port where nothing listens; a case with a reply
        // replaces it with its own server's address.
        std::string url =
            "http://127.0.0.1:" + std::to_string(HttpServer::closed_port()) + "/dx/sked-a26.csv";
        if (c.reply) {
            server.emplace(*c.reply, body);
            url = server->url();
        }
        EibiDownloadOptions options = at(url);
        options.max_body = c.max_body;
        const auto texts = download(options);
        // Every failure gives exactly two texts, the start and the error, so the import text is
        // never reached.
        ASSERT_EQ(texts.size(), 2u);
        EXPECT_EQ(texts[0], kStarting);
        // rfind from position 0 returning 0 means the text starts with the expected prefix.
        EXPECT_EQ(texts[1].rfind(c.expected, 0), 0u) << texts[1];
        // A network error must be followed by its description, not just the bare prefix.
        if (c.expected == "Erreur réseau : ") {
            EXPECT_GT(texts[1].size(), c.expected.size()) << "no description";
        }
        EXPECT_TRUE(previous_rows_kept());
    }
}

TEST_F(EibiDownload, FiveRedirectsAreFollowedNotSix) {
    for (const int redirects : {5, 6}) {
        SCOPED_TRACE(redirects);
        // The server answers with redirects the given number of times before serving the body.
        HttpServer server(HttpServer::Reply::Body, "6070;0000-2400;;D;Apres;G;D\n", redirects);
        const auto texts = download(at(server.url()));
        // Both passes make six requests: the first address and five redirects. With six redirects
        // the sixth is not followed.
        EXPECT_EQ(server.requests(), 6) << "the first address and five others";
        ASSERT_FALSE(texts.empty());
        if (redirects == 5) {
            EXPECT_EQ(texts.back(), "Succès ! 1 stations enregistrées.");
            EXPECT_EQ(stations_near(6070000).at(0).station, "Apres");
            // Stores "Avant" again so that the next pass can check that it was kept.
            ASSERT_TRUE(import_eibi("6070;0000-2400;;D;Avant;G;D\n").committed);
        } else {
            ASSERT_EQ(texts.size(), 2u);
            EXPECT_EQ(texts[1].rfind("Erreur réseau : ", 0), 0u) << texts[1];
            EXPECT_TRUE(previous_rows_kept());
        }
    }
}

TEST_F(EibiDownload, AnAnswerThatIsNoScheduleKeepsThePreviousOne) {
    // A hotel's or a café's portal answers 200 with its own page.
    for (const std::string& body :
         {std::string("<html><body>Bienvenue ; connectez-vous</body></html>\r\n"), std::string()}) {
        SCOPED_TRACE(body);
        HttpServer server(HttpServer::Reply::Body, body);
        const auto texts = download(at(server.url()));
        // These bodies do reach the import step, so there are three texts, and the last one is an
        // error saying the previous schedule is kept.
        ASSERT_EQ(texts.size(), 3u);
        EXPECT_EQ(texts[1], kImporting);
        EXPECT_EQ(texts[2].rfind("Erreur : ", 0), 0u) << texts[2];
        EXPECT_NE(texts[2].find("la base EiBi précédente est conservée."), std::string::npos) << texts[2];
        EXPECT_TRUE(previous_rows_kept());
    }
}

TEST_F(EibiDownload, ALatin1AndAUtf8BodyStoreTheSameText) {
    for (const std::string& body : {std::string("6070;0000-2400;;D;Radio \xC9t\xE9;F;D\r\n"),
                                    std::string("6070;0000-2400;;D;Radio Été;F;D\r\n")}) {
        HttpServer server(HttpServer::Reply::Body, body);
        const auto texts = download(at(server.url()));
        EXPECT_EQ(texts.back(), "Succès ! 1 stations enregistrées.");
        // Whichever encoding the body used, the stored row holds the expected text, with 6070 kHz
        // stored as 6070000 Hz.
        EXPECT_EQ(stations_near(6070000),
                  (std::vector<EibiStation>{{"Radio Été", "0000-2400", "F", "D", 6070000}}));
    }
}

TEST_F(EibiDownload, AStopRequestEndsTheJobWithoutTouchingTheTable) {
    HttpServer server(HttpServer::Reply::Silent);
    EibiJob job;
    // The stop flag is set before the job starts, so the job reports only its first text and still
    // marks itself finished.
    job.stop = true;
    std::vector<std::string> texts;
    download_eibi(at(server.url()), job,
                  [&](std::string text) {
                      texts.push_back(std::move(text));
                      return true;
                  },
                  {});
    EXPECT_TRUE(job.finished.load());
    EXPECT_EQ(texts, (std::vector<std::string>{kStarting}));
    EXPECT_TRUE(previous_rows_kept());
}

TEST(EibiUrl, TheVariableReplacesTheWholeAddress) {
    using test_support::set_env;
    using test_support::unset_env;
    unset_env(kEibiUrlVariable);
    EXPECT_EQ(eibi_url(), "https://www.eibispace.de/dx/sked-a26.csv");
    set_env(kEibiUrlVariable, "http://127.0.0.1:8080/miroir.csv");
    EXPECT_EQ(eibi_url(), "http://127.0.0.1:8080/miroir.csv");
    // An empty value counts as unset, so the default address is used.
    set_env(kEibiUrlVariable, "");
    EXPECT_EQ(eibi_url(), "https://www.eibispace.de/dx/sked-a26.csv");
    unset_env(kEibiUrlVariable);
}

} // namespace
} // namespace kestrane
