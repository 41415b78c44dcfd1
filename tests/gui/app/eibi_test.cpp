// The window's side of the EiBi schedule: the lists at each trigger, the nearby
// memories, the web search through a recording opener, and the download job
// driven as the frame loop drives it.
#include "gui/app/broadcast_text.h"
#include "gui/app/eibi_download_job.h"
#include "gui/app/eibi_lists.h"
#include "gui/app/intake.h"
#include "gui/app/memory_recall.h"
#include "gui/app/startup.h"
#include "gui/app/web_search.h"
#include "helpers/eibi_lists_probe.h"
#include "helpers/http_server.h"
#include "helpers/panels_probe.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace kestrane {
namespace {

using namespace std::chrono_literals;
using test_support::HttpServer;

struct RecordingOpener final : UrlOpener {
    std::vector<std::string> opened;
    std::optional<std::string> failure;
    std::optional<std::string> open_url(const std::string& url) override {
        opened.push_back(url);
        return failure;
    }
};

TEST(WebSearch, QueryIsEncodedByteByByte) {
    EXPECT_EQ(url_encode_query("Radio Été 6070 kHz"), "Radio+%C3%89t%C3%A9+6070+kHz");
    EXPECT_EQ(url_encode_query("AZaz09-._~"), "AZaz09-._~");
    EXPECT_EQ(url_encode_query("a&b=c?d#e/f+g%"), "a%26b%3Dc%3Fd%23e%2Ff%2Bg%25");
    EXPECT_EQ(url_encode_query(std::string("\0\n", 2)), "%00%0A");
    EXPECT_EQ(web_search_address("Radio Été", 6070999),
              "https://www.google.com/search?q=Radio+%C3%89t%C3%A9+6070+kHz");
}

TEST(WebSearch, OpensTheAddressOrSaysWhyNot) {
    AppState app;
    auto opener = std::make_shared<RecordingOpener>();
    app.url_opener = opener;
    open_web_search(app, "BBC World Service", 9410000);
    EXPECT_EQ(opener->opened,
              (std::vector<std::string>{"https://www.google.com/search?q=BBC+World+Service+9410+kHz"}));
    EXPECT_EQ(app.status_line, "Prêt (memories.db actif)");

    opener->failure = "xdg-open : No such file or directory";
    open_web_search(app, "BBC", 9410000);
    EXPECT_EQ(app.status_line, "Impossible d'ouvrir le navigateur : xdg-open : No such file or directory");

    AppState without;
    open_web_search(without, "BBC", 9410000);
    EXPECT_EQ(without.status_line.rfind("Impossible d'ouvrir le navigateur", 0), 0u);
}

TEST(BroadcastText, TimeLanguageAndTargetWithEmptyPartsLeftOut) {
    const std::pair<EibiStation, std::string_view> cases[] = {
        {{"China National Radio 1", "0600-0700", "J", "Eu", 6050000}, "0600-0700 · J · Eu"},
        {{"Unknown Station", "0800-0900", "", "Eu", 6045000}, "0800-0900 · Eu"},
        {{"Radio", "0000-2400", "-TY", "", 4212500}, "0000-2400 · -TY"},
        {{"Radio", "", "", "", 4212500}, ""},
    };
    for (const auto& [station, text] : cases) EXPECT_EQ(broadcast_text(station), text) << station.station;
}

TEST(MemoriesNear, WithinTwoKilohertzEitherSideInListOrder) {
    std::vector<Memory> memories(6);
    const std::uint64_t hz[] = {7102000, 7098000, 7102001, 7097999, 7100000, 7101999};
    for (std::size_t i = 0; i < memories.size(); ++i) memories[i].frequency = hz[i];
    std::vector<std::uint64_t> found;
    for (const Memory* m : memories_near(memories, 7100000)) found.push_back(m->frequency);
    EXPECT_EQ(found, (std::vector<std::uint64_t>{7102000, 7098000, 7100000, 7101999}));
    // Near zero the distance does not wrap.
    memories[0].frequency = UINT64_MAX;
    memories[1].frequency = 0;
    EXPECT_EQ(memories_near(memories, 1000).size(), 1u);
}

TEST(EibiLists, RefreshedAtStartUpAndByARecalledMemory) {
    const test_support::EibiListsProbe lists;
    ASSERT_FALSE(save_settings({{"frequency_a", "7100000"}}));
    AppState app;
    start_up(app);
    EXPECT_TRUE(lists.refreshed_for(app, 7100000));

    lists.mark(app);
    recall_memory(app, 3650000, Mode::Lsb, false, 1, 0);
    EXPECT_TRUE(lists.refreshed_for(app, 3650000));

    // The search text is used as typed.
    app.eibi_search = "S7074000";
    refresh_eibi_lists(app);
    ASSERT_EQ(app.eibi_results.size(), 1u);
    EXPECT_EQ(app.eibi_results[0].frequency, 7074000u);
}

TEST(EibiLists, EachQueryRunsOnlyWhenItsInputChanged) {
    const test_support::EibiListsProbe lists;
    AppState app;
    app.radio.active().hz = 7100000;
    refresh_eibi_lists(app);
    const EibiStation marker{"marqueur", "0000-2400", "", "", 1};

    // A name or a kHz search does not depend on the frequency: a tuning step re-runs only the near list.
    for (const char* text : {"S7074000", "7074"}) {
        SCOPED_TRACE(text);
        app.eibi_search = text;
        refresh_eibi_lists(app);
        const auto found = app.eibi_results;
        ASSERT_FALSE(found.empty());
        app.eibi_results = app.eibi_near = {marker};
        app.radio.active().hz += 500;
        refresh_eibi_lists(app);
        EXPECT_EQ(app.eibi_results, std::vector{marker});
        EXPECT_EQ(app.eibi_near, stations_near(app.radio.active().hz));
        // Nothing changed at all: nothing runs.
        app.eibi_near = {marker};
        refresh_eibi_lists(app);
        EXPECT_EQ(app.eibi_near, std::vector{marker});
    }
    // The empty search follows the frequency.
    app.eibi_search.clear();
    refresh_eibi_lists(app);
    app.eibi_results = {marker};
    app.radio.active().hz = 14074000;
    refresh_eibi_lists(app);
    EXPECT_EQ(app.eibi_results, search_eibi("", 14074000));
    // "🔍", Enter or a new table: both again.
    app.eibi_results = app.eibi_near = {marker};
    requery_eibi_lists(app);
    EXPECT_TRUE(lists.refreshed_for(app, 14074000));
}

// Frames of the loop as the window runs them, until the job has ended and its
// texts are all taken; every text seen, in order.
std::vector<std::string> run_frames(AppState& app) {
    std::vector<std::string> seen;
    const auto deadline = std::chrono::steady_clock::now() + 120s;
    while (std::chrono::steady_clock::now() < deadline) {
        // Read before the frame: a job that had ended had sent all its texts.
        const bool ended = !eibi_download_running(app);
        const std::string before = app.status_line;
        take_in(app);
        if (app.status_line != before)
            seen.push_back(app.status_line);
        else if (ended)
            break;
        std::this_thread::sleep_for(5ms);
    }
    return seen;
}

TEST(EibiDownloadJob, TextsInOrderTheListsRefreshedOnceAndASecondDownloadAfterTheFirst) {
    const test_support::EibiListsProbe lists;
    HttpServer server(HttpServer::Reply::Body, "kHz;x\r\n7100;0000-2400;;X;R\xE1"
                                               "dio Nova;P;B\r\n7100.5;1200-1300;;X;Autre;E;Eu\r\n");
    AppState app;
    app.radio.active().hz = 7100000;
    refresh_eibi_lists(app);
    ASSERT_EQ(app.eibi_near.size(), 2u) << "the probe's stations at 7100 and 7100.5 kHz";
    EibiDownloadOptions options;
    options.url = server.url();
    start_eibi_download(app, options);
    ASSERT_TRUE(app.eibi_status_receiver.has_value());
    ASSERT_TRUE(app.eibi_job);
    // A second click while the first job runs starts nothing.
    start_eibi_download(app, options);

    // Texts may be overtaken between two frames only by a later one; here each is seen.
    const auto seen = run_frames(app);
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.front(), "Téléchargement de la base EiBi (A26)...");
    EXPECT_EQ(seen.back(), "Succès ! 2 stations enregistrées.");
    EXPECT_FALSE(eibi_download_running(app));
    EXPECT_EQ(server.requests(), 1);
    // The lists show the new schedule at once, without a tuning step.
    ASSERT_EQ(app.eibi_near.size(), 2u);
    EXPECT_EQ(app.eibi_near[0].station, "Rádio Nova");
    EXPECT_EQ(app.eibi_results, search_eibi("", 7100000));
    // Once, not at every frame.
    lists.mark(app);
    take_in(app);
    EXPECT_TRUE(lists.untouched(app));

    // After a success (or a failure) the next click downloads again.
    start_eibi_download(app, options);
    EXPECT_EQ(run_frames(app).back(), "Succès ! 2 stations enregistrées.");
    EXPECT_EQ(server.requests(), 2);
}

TEST(EibiDownloadJob, AFailedDownloadCanBeTriedAgain) {
    const test_support::EibiListsProbe lists;
    AppState app;
    EibiDownloadOptions options;
    options.url = "http://127.0.0.1:" + std::to_string(HttpServer::closed_port()) + "/dx/sked-a26.csv";
    start_eibi_download(app, options);
    EXPECT_EQ(run_frames(app).back().rfind("Erreur réseau : ", 0), 0u);
    lists.mark(app);
    take_in(app);
    EXPECT_TRUE(lists.untouched(app)) << "nothing new to show";
    HttpServer server(HttpServer::Reply::Body, "7100;0000-2400;;X;Seconde;E;Eu\r\n");
    options.url = server.url();
    start_eibi_download(app, options);
    EXPECT_EQ(run_frames(app).back(), "Succès ! 1 stations enregistrées.");
    EXPECT_EQ(server.requests(), 1);
}

TEST(EibiDownloadJob, StopAtExitEndsAStalledJobAndKeepsTheTable) {
    const test_support::EibiListsProbe lists;
    HttpServer server(HttpServer::Reply::Silent);
    const auto before = stations_near(7100000);
    AppState app;
    EibiDownloadOptions options;
    options.url = server.url();
    start_eibi_download(app, options);
    ASSERT_TRUE(eibi_download_running(app));
    // Bounded, and generous for a loaded machine: the transfer looks at the flag about once a second.
    EXPECT_TRUE(stop_eibi_download(app, 30s));
    EXPECT_FALSE(eibi_download_running(app));
    EXPECT_EQ(stations_near(7100000), before);
    AppState idle;
    EXPECT_TRUE(stop_eibi_download(idle, 1s)) << "no job: nothing to wait for";
}

} // namespace
} // namespace kestrane
