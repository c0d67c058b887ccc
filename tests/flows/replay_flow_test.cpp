// A recorded session of the menus by clicks, played again with its server gone: the promotion placements
// refresh their cached games from a loopback server, an animal is bought with coins, another is tried through
// a rewarded video the simulated network shows, and the level it leads to starts. The replay ends with the
// same profile and event log, its HTTP answers taken from the recording.
#include "app/driver.h"
#include "app/record.h"
#include "app/recording.h"
#include "app/replay.h"
#include "engine_fixture.h"
#include "promo_server.h"

#include "content/game_content.h"
#include "content/level_data.h"
#include "engine/application.h"
#include "platform/ads_sdk/admob_sdk.h"
#include "platform/ads_sdk/ironsource_sdk.h"

#include <nlohmann/json.hpp>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>

using nlohmann::json;

namespace {

class ReplayFlowTest : public testing_support::EngineTest {
protected:
    ReplayFlowTest() { serveVersion(1); }

    // Every placement lists one game of this version, with its own icon.
    void serveVersion(int version) {
        json promo;
        for (const char* placement : {"selfCrossPromo", "nativeAds", "iconLink", "gameLink2", "gameLink3", "moreApps"}) {
            const std::string name = placement;
            const std::string icon = "/icons/" + name + std::to_string(version) + ".png";
            const json apps = json::array({json{{"AppTitle", "Game " + std::to_string(version)},
                                                {"IconUrl", server->url(icon)},
                                                {"Id", gameId(name, version)}}});
            server->serve("/" + name + ".json", json{{"Version", version}, {"AppsList-Android", apps}}.dump());
            server->serve(icon, testing_support::promoIconPng(8, 8, version), "image/png");
            promo[placement] = server->url("/" + name + ".json");
        }
        std::ofstream(settingsFile) << json{{"promo", promo}}.dump();
    }
    static std::string gameId(const std::string& placement, int version) {
        return "com.maker." + placement + "_v" + std::to_string(version);
    }

    json ok(const std::string& line) {
        const json reply = json::parse(driver->handle(line));
        EXPECT_EQ(reply["ok"], true) << line << " -> " << reply.dump();
        return reply;
    }
    void click(const std::string& name) { ok(R"({"cmd":"click","name":")" + name + "\"}"); }
    void until(const std::string& what, const std::string& name, double timeout) {
        const json r = ok(R"({"cmd":"until",")" + what + R"(":")" + name + R"(","timeout":)" + std::to_string(timeout) + "}");
        ASSERT_EQ(r["reached"], true) << "no " << name << " within " << timeout << " s";
        ok(R"({"cmd":"step"})");
    }
    // Frames until the icon link placement shows the game of `version` (false after 10 s of wall time).
    bool iconLinkShows(int version) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (std::chrono::steady_clock::now() < deadline) {
            const json p = ok(R"({"cmd":"object","name":"IconLinkHandler"})").value("promo", json());
            if (p.value("id", "") == gameId("iconLink", version) && p.value("sprite", false)) return true;
            ok(R"({"cmd":"step"})");
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return false;
    }
    void bootToMenu() {
        driver = std::make_unique<app::Driver>(engine());
        {
            const auto boot = engine().gameCode();
            driver->boot(content::ContentSources{{}, settingsFile});
        }
        engine().service<engine::Application>().setInternetReachability(
            engine::NetworkReachability::ReachableViaLocalAreaNetwork);
        until("scene", "MenuScene", 30);
    }

    std::unique_ptr<testing_support::PromoServer> server = std::make_unique<testing_support::PromoServer>();
    std::filesystem::path settingsFile = dir_.path() / "promo-settings.json";
    std::filesystem::path recordFile = dir_.path() / "session.rec";
    std::unique_ptr<app::Driver> driver;
};

TEST_F(ReplayFlowTest, APurchaseARewardedVideoAndAPromotionRefreshReplayToTheSameProfileAndEventLog) {
    // A first session fills the promotion caches with version 1.
    bootToMenu();
    ASSERT_TRUE(iconLinkShows(1));
    ok(R"({"cmd":"quit"})");
    driver.reset();
    restart();

    // The recorded session starts from that cache, and the server has version 2.
    serveVersion(2);
    const auto roster = content::loadGameData(content::dataDirectory()).roster;
    ASSERT_GE(roster.size(), 3u);
    ASSERT_EQ(roster[2].videos, 0) << "the third animal is one to try";
    engine().prefs().setInt("COINSEARNED", roster[1].price + 10);
    auto& is = engine().service<platform::ironsource::IronSourceSdk>();
    auto rewarded = is.behaviour(platform::ironsource::AdFormat::Rewarded);
    rewarded.latencySpread = 2.0; // drawn from the seed
    is.setBehaviour(platform::ironsource::AdFormat::Rewarded, rewarded);
    app::makeDeterministic(engine(), app::kAutoplayClockStart);
    app::addGameHashParts(engine());
    app::RunWatcher watcher(engine());
    app::Options options;
    options.seed = engine().config().seed;
    options.settingsFile = settingsFile;
    std::string why;
    ASSERT_TRUE(watcher.record(recordFile, app::captureHeader(engine(), options, "play", app::kAutoplayClockStart, 30), &why))
        << why;
    bootToMenu();
    ASSERT_TRUE(iconLinkShows(2)) << "the cached game is replaced by the newer descriptor's";
    click("AcceptPolicy");
    click("PlayButtonClick");
    click("ModeSelection");
    click("ChallangeMode0");
    click("1");
    click("nextBtn");
    click("unlockPlayerButton"); // bought with coins
    click("nextBtn");
    click("tryButton"); // a rewarded video for a try
    until("active", "UnlockPanel", 20);
    click("OffUnlockPanel");
    until("scene", "GamePlay", 20);
    ok(R"({"cmd":"advance","seconds":3})");
    engine().quit();
    ASSERT_TRUE(watcher.finish(&why)) << why;
    const app::Profile end = app::currentProfile(engine());
    ASSERT_TRUE(end.contains("player1"));
    EXPECT_EQ(end.at("player1").i, 1) << "the animal was bought";
    EXPECT_EQ(end.at("COINSEARNED").i, 10);

    std::ifstream in(recordFile);
    const app::Recording recording = app::readRecording(in, recordFile.string());
    EXPECT_FALSE(recording.http.empty());
    EXPECT_TRUE(recording.header.files.contains("icon_Ads.json")) << "the cache the session started from";
    EXPECT_TRUE(recording.header.settings.has_value());
    bool shown = false;
    for (const auto& a : recording.answers) shown = shown || a.answer.value("request", "") == "show";
    EXPECT_TRUE(shown) << "a video was shown by the network";

    server.reset(); // the replay needs no server: its answers are in the file
    const app::ReplayReport replayed = app::replay(recording, {});
    EXPECT_TRUE(replayed.same) << replayed.departure;
    EXPECT_EQ(replayed.events, watcher.events());
}

} // namespace
