// The promotion placements through the driver, against a loopback server named by a settings file: the first
// boot downloads, caches and shows each menu placement's game, a play button opens that game's store page, and
// a second boot shows everything from the cache with no icon fetched again; the result screens' placements do
// the same once their screen shows.
#include "app/driver.h"
#include "engine_fixture.h"
#include "promo_server.h"

#include "content/game_content.h"
#include "content/level_data.h"

#include <nlohmann/json.hpp>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>

using nlohmann::json;
namespace fs = std::filesystem;

namespace {

constexpr const char* kOwnId = "com.pounce.game";

// The descriptor paths of the menu's placements (the result screens' are in the gameplay scene).
const char* const kMenuDescriptors[] = {"/selfCrossPromo.json", "/iconLink.json", "/gameLink2.json", "/moreApps.json"};

class PromoFlowTest : public testing_support::EngineTest {
protected:
    PromoFlowTest() {
        // Each placement has its own game and icon; every list also names this game and an id that would
        // change where the store page leads, both of which must never be shown. (The panel, which draws this
        // game as often as another and then shows nothing, lists it as a hostile entry too, at the same place.)
        for (const char* placement : {"selfCrossPromo", "nativeAds", "iconLink", "gameLink2", "gameLink3", "moreApps"}) {
            const std::string name = placement;
            json apps = json::array();
            apps.push_back(app("This game", name == "selfCrossPromo" ? "com.evil.game/../x" : kOwnId,
                               "/icons/" + name + "-own.png"));
            apps.push_back(app("Hostile", "com.evil.game&id=com.other#x", "/icons/" + name + "-hostile.png"));
            apps.push_back(app("Game of " + name, gameId(name), "/icons/" + name + ".png"));
            server.serve("/" + name + ".json", json{{"Version", 1}, {"AppsList-Android", apps}}.dump());
            int shade = 0;
            for (const char* icon : {"-own", "-hostile", ""})
                server.serve("/icons/" + name + icon + ".png", testing_support::promoIconPng(8, 8, shade++), "image/png");
        }
        json promo;
        for (const char* placement : {"selfCrossPromo", "nativeAds", "iconLink", "gameLink2", "gameLink3", "moreApps"})
            promo[placement] = server.url("/" + std::string(placement) + ".json");
        std::ofstream(settingsFile) << json{{"promo", promo}}.dump();
    }

    static std::string gameId(const std::string& placement) { return "com.maker." + placement + "_game"; }
    json app(const std::string& title, const std::string& id, const std::string& iconPath) const {
        return {{"AppTitle", title}, {"IconUrl", server.url(iconPath)}, {"Id", id}};
    }

    // A fresh driver over the current engine, booted with the settings file, up to the menu.
    void bootToMenu() {
        driver = std::make_unique<app::Driver>(engine());
        driver->boot(content::ContentSources{{}, settingsFile});
        ok(R"({"cmd":"device","reachable":true})");
        ASSERT_EQ(ok(R"({"cmd":"until","scene":"MenuScene","timeout":30})")["reached"], true);
        ok(R"({"cmd":"step"})");
    }

    json ok(const std::string& line) {
        const json reply = json::parse(driver->handle(line));
        EXPECT_EQ(reply["ok"], true) << line << " -> " << reply.dump();
        return reply;
    }
    json promoOf(const std::string& name) {
        const json r = ok(R"({"cmd":"object","name":")" + name + "\"}");
        return r.value("promo", json());
    }
    // Frames, with the real time the transfers need, until `done` holds (false after `seconds` of wall time).
    template <class Pred>
    bool waitFor(Pred done, double seconds = 10.0) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            ok(R"({"cmd":"step"})");
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return true;
    }
    int iconRequests() const {
        int n = 0;
        for (const char* placement : {"selfCrossPromo", "iconLink", "gameLink2", "moreApps"})
            for (const char* icon : {"-own", "-hostile", ""})
                n += server.requests("/icons/" + std::string(placement) + icon + ".png");
        return n;
    }
    json lastUrl() {
        const json urls = ok(R"({"cmd":"urls"})")["urls"];
        return urls.empty() ? json() : urls.back()["url"];
    }
    std::string storePage(const std::string& id) const {
        return content::loadGameData(content::dataDirectory()).settings.storeDetailsUrl + "?id=" + id;
    }

    // Every menu placement shows its own game, never this one nor the hostile id.
    void expectMenuShowsTheServedGames() {
        for (const char* name : {"IconLinkHandler", "GameLink2Handler"}) {
            SCOPED_TRACE(name);
            const std::string placement = name == std::string("IconLinkHandler") ? "iconLink" : "gameLink2";
            ASSERT_TRUE(waitFor([&] { return promoOf(name)["sprite"] == true; })) << promoOf(name).dump();
            const json p = promoOf(name);
            EXPECT_EQ(p["id"], gameId(placement));
            EXPECT_EQ(p["app"], 2) << "the icon file is numbered by the game's place in the downloaded list";
            EXPECT_EQ(p["descriptor"], json({{"version", 1}, {"apps", 3}}));
            EXPECT_TRUE(p["icon"] == true && p["play"] == true && p["close"] == true) << p.dump();
        }
        // The more-apps page: the descriptor's game replaces the scene's three.
        ASSERT_TRUE(waitFor([&] {
            const json p = promoOf("MoreApps");
            return p["entries"].size() == 1 && p["entries"][0]["name"] == "Game of moreApps";
        })) << promoOf("MoreApps").dump();
        EXPECT_EQ(promoOf("MoreApps")["entries"][0]["sprite"], true);
        EXPECT_EQ(promoOf("MoreApps")["button"], true);
        // The icon link shows one of its scene-set games, with the icon made for it.
        const json link = promoOf("IconLinkManager");
        EXPECT_EQ(link["id"].get<std::string>().rfind("com.pounce.", 0), 0u) << link.dump();
        EXPECT_TRUE(link["icon"] == true && link["sprite"] == true) << link.dump();
        EXPECT_EQ(server.requests("/icons/iconLink-hostile.png") + server.requests("/icons/gameLink2-hostile.png"), 0)
            << "an entry skipped for its id is never fetched";
    }

    testing_support::PromoServer server;
    fs::path settingsFile = dir_.path() / "promo-settings.json";
    std::unique_ptr<app::Driver> driver;
};

TEST_F(PromoFlowTest, TheMenuDownloadsCachesAndShowsItsPlacementsAndASecondBootNeedsNoIcon) {
    bootToMenu();
    expectMenuShowsTheServedGames();
    for (const char* file : {"Velmora_SelfCrossPromo.json", "icon_Ads.json", "GameLink2_NativeAds.json",
                             "Velmora_MoreApps.json", "IconAds_2.png", "Gamelink2NativeAds_2.png", "MoreAppIcon_2.png"})
        EXPECT_TRUE(fs::exists(dir_.path() / file)) << file;
    EXPECT_FALSE(fs::exists(dir_.path() / "IconAds_1.png")) << "the hostile entry's icon is not cached";

    // The panel opens from its control once a game is drawn: after its 1.5 s the icon and close button show.
    ASSERT_TRUE(waitFor([&] { return promoOf("SelfCrossPromo")["isLoaded"] == true; }));
    ok(R"({"cmd":"click","name":"ShowPromo"})");
    ok(R"({"cmd":"advance","seconds":1.6})");
    json panel = promoOf("SelfCrossPromo");
    EXPECT_EQ(panel["id"], gameId("selfCrossPromo"));
    EXPECT_TRUE(panel["icon"] == true && panel["sprite"] == true && panel["close"] == true) << panel.dump();

    // Each play button opens the store page of the game it shows.
    ok(R"({"cmd":"click","name":"GameLink2Handler","child":[0,0]})");
    EXPECT_EQ(lastUrl(), storePage(gameId("gameLink2")));
    ok(R"({"cmd":"click","name":"SelfCrossPromo","child":[0,0]})");
    EXPECT_EQ(lastUrl(), storePage(gameId("selfCrossPromo")));
    ok(R"({"cmd":"click","name":"MoreAppsButton"})");
    ok(R"({"cmd":"click","name":"MoreApps","child":[0,1,0,2]})");
    EXPECT_EQ(lastUrl(), storePage(gameId("moreApps")));

    // A close button hides its placement; the panel's hides its icon and itself.
    ok(R"({"cmd":"click","name":"GameLink2Handler","child":[1]})");
    EXPECT_EQ(ok(R"({"cmd":"object","name":"GameLink2Handler"})")["activeInHierarchy"], false);
    ok(R"({"cmd":"click","name":"closeBtn"})");
    panel = promoOf("SelfCrossPromo");
    EXPECT_TRUE(panel["icon"] == false && panel["close"] == false) << panel.dump();

    // The second boot: everything from the cache; the once-a-run look for a newer descriptor is all that goes out.
    ok(R"({"cmd":"quit"})");
    driver.reset();
    restart();
    server.resetCounts();
    bootToMenu();
    expectMenuShowsTheServedGames();
    EXPECT_EQ(iconRequests(), 0);
    for (const char* path : kMenuDescriptors) EXPECT_LE(server.requests(path), 1) << path;
}

// The failed screen carries GameLink3Handler, the complete screen NativeAdsHandler: each sends nothing until
// its screen shows, then downloads its own list and shows its game there.
TEST_F(PromoFlowTest, TheResultScreensDownloadAndShowTheirOwnGames) {
    bootToMenu();
    ok(R"({"cmd":"set_prefs","prefs":{"Mode":{"type":"string","value":"challange"},
            "selectMode":{"type":"int","value":0},"LEVEL":{"type":"int","value":1}}})");
    const struct {
        const char* screen;
        const char* op; // what ends the level
        const char* placement;
        const char* name;
    } cases[] = {
        {"levelFailMenu", "UIManagerObject.LevelFail", "gameLink3", "GameLink3Handler"},
        {"levelCompleteMenu", "UIManagerObject.ShowLevelComplete", "nativeAds", "NativeAdsHandler"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ok(R"({"cmd":"load","scene":"GamePlay"})");
        ASSERT_EQ(ok(R"({"cmd":"until","active":"ObjectivePanelMain","timeout":15})")["reached"], true);
        ok(R"({"cmd":"click","name":"DisableObjectivePanel"})");
        ok(R"({"cmd":"advance","seconds":0.5})");
        const std::string descriptorPath = "/" + std::string(c.placement) + ".json";
        EXPECT_EQ(server.requests(descriptorPath), 0) << "its screen is not up yet";

        ok(R"({"cmd":"call","op":")" + std::string(c.op) + R"(","args":[]})");
        EXPECT_EQ(ok(R"({"cmd":"object","name":")" + std::string(c.screen) + "\"}")["activeInHierarchy"], true);
        ASSERT_TRUE(waitFor([&] { return promoOf(c.name)["sprite"] == true; })) << promoOf(c.name).dump();
        const json p = promoOf(c.name);
        EXPECT_EQ(p["id"], gameId(c.placement));
        EXPECT_EQ(p["app"], 2);
        EXPECT_EQ(p["descriptor"], json({{"version", 1}, {"apps", 3}}));
        EXPECT_TRUE(p["icon"] == true && p["play"] == true && p["close"] == true) << p.dump();
        EXPECT_EQ(server.requests(descriptorPath), 1);
        EXPECT_EQ(server.requests("/icons/" + std::string(c.placement) + "-hostile.png"), 0);
        ok(R"({"cmd":"click","name":")" + std::string(c.name) + R"(","child":[0,0]})");
        EXPECT_EQ(lastUrl(), storePage(gameId(c.placement)));
    }
    for (const char* file : {"GameLink3_NativeAds.json", "Gamelink3NativeAds_2.png", "Velmora_NativeAds.json", "NativeAds_2.png"})
        EXPECT_TRUE(fs::exists(dir_.path() / file)) << file;
}

// With no server at all the second boot still shows the cached games.
TEST_F(PromoFlowTest, TheCacheAloneShowsTheMenusPlacementsWhenTheServerIsGone) {
    bootToMenu();
    expectMenuShowsTheServedGames();
    ok(R"({"cmd":"quit"})");
    driver.reset();
    restart();
    for (const char* placement : {"selfCrossPromo", "iconLink", "gameLink2", "moreApps"})
        server.status("/" + std::string(placement) + ".json", 503);
    server.resetCounts();
    bootToMenu();
    expectMenuShowsTheServedGames();
    EXPECT_EQ(iconRequests(), 0);
}

} // namespace
