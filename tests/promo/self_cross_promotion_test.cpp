// The promotion panel against a loopback server: first download, the cache and its version rule, the choice
// of a game and its store button, and what a broken cache, a failed cache write or failing icons leave behind.
#include "promo_fixture.h"

#include "promo/self_cross_promotion_handler.h"

#include <sys/resource.h>

#include <csignal>
#include <map>
#include <set>

namespace {

using namespace promo_test;
using promo::SelfCrossPromotionHandler;
using promo::SelfCrossPromoUtils;

const std::string kCache = "Velmora_SelfCrossPromo.json";
std::string icon(int i) { return "SelfCrossPromo_" + std::to_string(i) + ".png"; }

class PanelTest : public PromoTest {
protected:
    SelfCrossPromotionHandler& panel(const std::string& path = "/promo.json", bool logOn = true) {
        objects = panelObjects("");
        return place<SelfCrossPromotionHandler>("SelfCrossPromo", [&](SelfCrossPromotionHandler& h) {
            h.configFileUrl = server_.url(path);
            h.logOn = logOn;
            h.PromoImage = objects.image;
            h.PlayBtn = objects.play;
            h.closeBtn = objects.close;
        });
    }
    bool shown() { return objects.close->activeSelf() && objects.image->gameObject().activeSelf(); }
    void hidePanel() {
        objects.close->setActive(false);
        objects.image->gameObject().setActive(false);
    }
    // A cache as an earlier run left it: the descriptor of `apps` and icon files of other bytes.
    void cacheOf(int version, int apps) {
        std::vector<App> list;
        for (int i = 0; i < apps; ++i) list.push_back({"com.maker.game" + std::to_string(i), "/old" + std::to_string(i) + ".png"});
        write(kCache, descriptor(version, list));
        for (int i = 0; i < apps; ++i) write(icon(i), testing_support::promoIconPng(3, 3, 100 + i));
    }

    PanelObjects objects;
};

TEST_F(PanelTest, AFirstLaunchOfflineKeepsNothingAndTheNextLaunchDownloadsTheDescriptorAndEveryIcon) {
    const auto apps = games(3);
    const std::string text = descriptor(1, apps);
    server_.serve("/promo.json", text);
    engine().service<engine::Http>().setOffline(true);
    auto& offline = panel();
    hidePanel();
    ASSERT_TRUE(settle());
    offline.ShowPromo();
    stepSeconds(2.0);
    EXPECT_FALSE(files().exists(kCache));
    EXPECT_FALSE(files().exists(icon(0)));
    EXPECT_FALSE(offline.isLoaded);
    EXPECT_FALSE(shown()) << "nothing to show";
    EXPECT_EQ(server_.totalRequests(), 0);

    restartGame();
    auto& h = panel();
    hidePanel();
    ASSERT_TRUE(runUntil([&] { return h.isLoaded; }));
    ASSERT_TRUE(settle());
    EXPECT_EQ(read(kCache), text) << "the text exactly as served";
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(read(icon(i)), testing_support::promoIconPng(4 + i, 4, i));
        EXPECT_EQ(server_.requests(apps[static_cast<std::size_t>(i)].iconPath), 1);
    }
    EXPECT_EQ(server_.requests("/promo.json"), 1);
    EXPECT_TRUE(logged("SelfCrossPromo: First time file load"));
    EXPECT_TRUE(logged("SelfCrossPromo: Descriptor downloaded"));
    EXPECT_TRUE(logged("SelfCrossPromo: data path: " + SelfCrossPromoUtils::GetSettingsFilePath()));
    EXPECT_TRUE(SelfCrossPromotionHandler::_updatesChecked());

    // Shown 1.5 s after it is asked for, with the chosen game's icon; the play button opens its store page.
    h.ShowPromo();
    stepSeconds(1.4);
    EXPECT_FALSE(shown());
    stepSeconds(0.2);
    ASSERT_TRUE(shown());
    ASSERT_NE(objects.image->sprite, nullptr);
    EXPECT_EQ(objects.image->sprite->rect().width, static_cast<float>(4 + h.randomNumberofApps));
    EXPECT_EQ(objects.image->sprite->pixelsPerUnit(), 40.0f);
    EXPECT_EQ(objects.image->sprite->pivot(), engine::Vec2(0.5f));
    EXPECT_EQ(h.id, apps[static_cast<std::size_t>(h.randomNumberofApps)].id);
    ASSERT_TRUE(objects.play->click());
    EXPECT_EQ(openedUrls(), std::vector<std::string>{"https://store.example/store/apps/details?id=" + h.id});
}

TEST_F(PanelTest, ADownloadReplacesTheCacheOnlyWithAHigherVersionAndDropsTheIconsOfAppsThatAreGone) {
    const struct {
        int cachedVersion, cachedApps, servedVersion, servedApps;
        bool replaced;
    } cases[] = {
        {5, 6, 5, 4, false},
        {6, 3, 5, 3, false},
        {4, 6, 5, 4, true},
        {1, 2, 2, 4, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("cached " + std::to_string(c.cachedVersion) + " served " + std::to_string(c.servedVersion));
        restartGame();
        clearData();
        server_.resetCounts();
        cacheOf(c.cachedVersion, c.cachedApps);
        const std::string old = read(kCache);
        const std::string served = descriptor(c.servedVersion, games(c.servedApps));
        server_.serve("/promo.json", served);

        panel();
        ASSERT_TRUE(runUntil([&] { return server_.requests("/promo.json") == 1; }));
        ASSERT_TRUE(settle());
        if (c.replaced) {
            EXPECT_EQ(read(kCache), served);
            for (int i = 0; i < c.servedApps; ++i) {
                EXPECT_EQ(read(icon(i)), testing_support::promoIconPng(4 + i, 4, i)) << i;
                EXPECT_EQ(server_.requests("/icon" + std::to_string(i) + ".png"), 1) << i;
            }
            for (int i = c.servedApps; i < c.cachedApps; ++i) EXPECT_FALSE(files().exists(icon(i))) << i;
        } else {
            EXPECT_TRUE(logged("SelfCrossPromo: Downloaded version is not new."));
            EXPECT_EQ(read(kCache), old);
            for (int i = 0; i < c.cachedApps; ++i) EXPECT_EQ(read(icon(i)), testing_support::promoIconPng(3, 3, 100 + i));
            EXPECT_EQ(server_.totalRequests(), 1) << "no icon traffic";
        }
    }
}

TEST_F(PanelTest, AWarmStartFetchesNoIconAndLooksForANewDescriptorOncePerRunForAllPanels) {
    server_.serve("/promo.json", descriptor(3, games(4)));
    auto& first = panel();
    ASSERT_TRUE(runUntil([&] { return first.isLoaded; }));
    ASSERT_TRUE(settle());

    restartGame();
    server_.resetCounts();
    auto& a = panel();
    auto& b = panel();
    ASSERT_TRUE(settle());
    stepFrames(10);
    EXPECT_TRUE(a.isLoaded);
    EXPECT_TRUE(b.isLoaded);
    EXPECT_EQ(server_.requests("/promo.json"), 1);
    EXPECT_EQ(server_.totalRequests(), 1);
}

TEST_F(PanelTest, ADescriptorListingOnlyThisGameHidesThePanelAndNeverShowsIt) {
    server_.serve("/self.png", testing_support::promoIconPng(4, 4, 1), "image/png");
    server_.serve("/promo.json", descriptor(1, {{kOwnId, "/self.png"}}));
    auto& h = panel();
    ASSERT_TRUE(runUntil([&] { return files().exists(kCache); }));
    ASSERT_TRUE(settle());
    EXPECT_FALSE(h.isLoaded);
    EXPECT_EQ(h.id, kOwnId);
    EXPECT_FALSE(objects.close->activeSelf());
    EXPECT_FALSE(objects.image->gameObject().activeSelf());
    h.ShowPromo();
    stepSeconds(2.0);
    EXPECT_FALSE(shown());
}

TEST_F(PanelTest, EachCloseDrawsAgainAndLeavesOnePlayBindingAndOneCloseBinding) {
    const auto apps = games(4);
    server_.serve("/promo.json", descriptor(1, apps));
    auto& h = panel();
    ASSERT_TRUE(runUntil([&] { return h.isLoaded; }));
    ASSERT_TRUE(settle());
    h.ShowPromo();
    stepSeconds(1.6);
    ASSERT_EQ(objects.close->getComponent<engine::Button>()->listenerCount(), 1u);

    std::set<std::string> drawn{h.id};
    for (int press = 0; press < 12; ++press) {
        ASSERT_TRUE(objects.close->getComponent<engine::Button>()->click());
        stepFrames(1);
        EXPECT_TRUE(h.isLoaded) << "drawn again from the cache";
        drawn.insert(h.id);
        EXPECT_EQ(objects.play->listenerCount(), 1u);
    }
    EXPECT_GT(drawn.size(), 1u);
    h.ShowPromo();
    h.ShowPromo();
    stepSeconds(1.6);
    EXPECT_EQ(objects.close->getComponent<engine::Button>()->listenerCount(), 1u);
    ASSERT_TRUE(objects.play->click());
    EXPECT_EQ(openedUrls().back(), "https://store.example/store/apps/details?id=" + h.id);
    EXPECT_EQ(server_.requests("/promo.json"), 1) << "the close path downloads only without a cache";
}

TEST_F(PanelTest, AnUnreadableCacheIsMovedAsideAndReplacedByADownload) {
    for (const std::string& bad : {std::string("{\"Version\": 9, \"AppsList-Android\": [tr"), std::string(2u << 20, '{')}) {
        restartGame();
        clearData();
        write(kCache, bad);
        const std::string served = descriptor(1, games(2));
        server_.serve("/promo.json", served);
        auto& h = panel();
        ASSERT_TRUE(runUntil([&] { return h.isLoaded; }));
        ASSERT_TRUE(settle());
        EXPECT_EQ(read(kCache), served);
        EXPECT_EQ(files().readText(kCache + ".unreadable", 4u << 20).value(), bad) << "kept, not deleted";
        EXPECT_TRUE(logged("moved aside", engine::LogLevel::Warning));
    }
}

TEST_F(PanelTest, AnEmptyListChoosesNothingYetANewerDescriptorIsStillFetchedNextRun) {
    server_.serve("/promo.json", descriptor(1, {}));
    auto& empty = panel();
    ASSERT_TRUE(runUntil([&] { return files().exists(kCache); }));
    ASSERT_TRUE(settle());
    EXPECT_FALSE(empty.isLoaded);
    EXPECT_EQ(objects.play->listenerCount(), 0u);

    restartGame();
    const std::string served = descriptor(2, games(2));
    server_.serve("/promo.json", served);
    auto& h = panel();
    ASSERT_TRUE(runUntil([&] { return h.isLoaded; }));
    EXPECT_EQ(read(kCache), served);
}

TEST_F(PanelTest, IconsThatFailToDownloadLeaveTheImageWithoutSpriteUntilALaterRunFetchesThem) {
    std::vector<App> apps{{"com.maker.a", "/a.png"}, {"com.maker.b", "/b.png"}};
    server_.serve("/promo.json", descriptor(1, apps));
    server_.status("/a.png", 500);
    auto& h = panel();
    ASSERT_TRUE(runUntil([&] { return h.isLoaded; }));
    ASSERT_TRUE(settle());
    EXPECT_TRUE(files().exists(kCache));
    EXPECT_FALSE(files().exists(icon(0)));
    EXPECT_FALSE(files().exists(icon(1)));
    h.ShowPromo();
    stepSeconds(1.6);
    EXPECT_TRUE(shown());
    EXPECT_EQ(objects.image->sprite, nullptr);
    EXPECT_TRUE(logged("no texture", engine::LogLevel::Error));

    restartGame();
    server_.serve("/a.png", testing_support::promoIconPng(5, 5, 1), "image/png");
    server_.serve("/b.png", testing_support::promoIconPng(6, 6, 2), "image/png");
    panel();
    ASSERT_TRUE(runUntil([&] { return files().exists(icon(0)) && files().exists(icon(1)); }));
    EXPECT_EQ(read(icon(1)), testing_support::promoIconPng(6, 6, 2));
}

// A refresh stopped before its icons are in (the game killed or closed, the scene left) never leaves the picture
// of another game at a place: the old icon of a place that lists another game goes when the new list is kept
// (with no readable cache to tell, every place's goes), and the next start fetches what is missing.
TEST_F(PanelTest, ARefreshCutShortLeavesNoPlaceWithTheIconOfAnotherGame) {
    const struct {
        const char* before;
        std::string cache; // "" for none
    } cases[] = {
        {"a cached list", descriptor(1, {{"com.maker.game0", "/old0.png"}, {"com.maker.game1", "/old1.png"}})},
        {"no cache", ""},
        {"an unreadable cache", "{\"Version\": 1, \"AppsList-Android\": [tr"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.before);
        restartGame();
        clearData();
        if (!c.cache.empty()) write(kCache, c.cache);
        for (int i = 0; i < 2; ++i) write(icon(i), testing_support::promoIconPng(3, 3, 100 + i)); // game0, game1
        server_.serve("/icon0.png", testing_support::promoIconPng(4, 4, 0), "image/png");
        const std::string served = descriptor(2, {{"com.maker.game0", "/icon0.png"}, {"com.maker.other", "/other.png"}});
        server_.serve("/promo.json", served);
        server_.stall("/other.png");
        panel();
        ASSERT_TRUE(runUntil([&] { return read(icon(0)) == testing_support::promoIconPng(4, 4, 0); }));
        EXPECT_EQ(read(kCache), served);
        EXPECT_FALSE(files().exists(icon(1))) << "game1's icon must not stand for com.maker.other";

        restartGame();
        server_.serve("/other.png", testing_support::promoIconPng(5, 4, 1), "image/png");
        panel();
        ASSERT_TRUE(runUntil([&] { return files().exists(icon(1)); }));
        EXPECT_EQ(read(icon(1)), testing_support::promoIconPng(5, 4, 1));
        ASSERT_TRUE(settle());
    }
}

// Writes that would make a file larger than `bytes` fail (EFBIG), as on a full disk; unlike a read-only
// directory this holds for root too.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        ::getrlimit(RLIMIT_FSIZE, &saved_);
        previous_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit lower = saved_;
        lower.rlim_cur = bytes;
        set_ = ::setrlimit(RLIMIT_FSIZE, &lower) == 0;
    }
    ~FileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, previous_);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;
    bool set() const { return set_; }

private:
    rlimit saved_{};
    void (*previous_)(int) = nullptr;
    bool set_ = false;
};

// A newer descriptor that cannot be written to the cache (here too large for what may be written) must not
// leave the older cached list beside the icons fetched for the new one: the next start would show each game
// with the picture of the game the new list has at its place.
TEST_F(PanelTest, ADescriptorThatCannotBeKeptLeavesNoOlderListBesideItsIcons) {
    cacheOf(1, 2); // com.maker.game0 and com.maker.game1 with their icons
    const std::map<std::string, std::string> iconOf{
        {"com.maker.game0", testing_support::promoIconPng(3, 3, 100)},
        {"com.maker.game1", testing_support::promoIconPng(3, 3, 101)},
        {"com.maker.c0", testing_support::promoIconPng(4, 4, 10)},
        {"com.maker.c1", testing_support::promoIconPng(5, 4, 11)},
    };
    server_.serve("/c0.png", iconOf.at("com.maker.c0"), "image/png");
    server_.serve("/c1.png", iconOf.at("com.maker.c1"), "image/png");
    auto big = nlohmann::json::parse(descriptor(2, {{"com.maker.c0", "/c0.png"}, {"com.maker.c1", "/c1.png"}}));
    big["Notes"] = std::string(256u << 10, 'n'); // other keys are ignored
    const std::string served = big.dump();
    server_.serve("/promo.json", served);
    auto gameOfIcon = [&](int place) {
        const std::string bytes = read(icon(place));
        for (const auto& [id, png] : iconOf)
            if (png == bytes) return id;
        return std::string("<no known game>");
    };
    // What a start would show from the cache: each place it lists holds no icon or the icon of its own game.
    auto expectCachedIconsMatchTheirGames = [&] {
        if (!files().exists(kCache)) return;
        const auto cached = SelfCrossPromotionHandler::parseResponse(read(kCache));
        ASSERT_TRUE(cached);
        for (const auto& app : cached->Items) {
            if (files().exists(icon(app.index))) {
                EXPECT_EQ(gameOfIcon(app.index), app.Id) << "the icon at place " << app.index;
            }
        }
    };

    {
        FileSizeLimit limit(128u << 10);
        ASSERT_TRUE(limit.set());
        auto& h = panel();
        ASSERT_TRUE(runUntil([&] { return gameOfIcon(1) == "com.maker.c1"; }));
        ASSERT_TRUE(settle());
        EXPECT_TRUE(logged("cannot keep the descriptor", engine::LogLevel::Error));
        EXPECT_TRUE(h.id == "com.maker.c0" || h.id == "com.maker.c1") << "this run goes on with the new list";
    }
    expectCachedIconsMatchTheirGames();

    // Once it can be written, the next start has it and every icon of its own game.
    restartGame();
    panel();
    ASSERT_TRUE(runUntil([&] { return read(kCache) == served; }));
    ASSERT_TRUE(settle());
    expectCachedIconsMatchTheirGames();
    EXPECT_EQ(gameOfIcon(0), "com.maker.c0");
    EXPECT_EQ(gameOfIcon(1), "com.maker.c1");
}

// Icons come one at a time per class: across overlapping refreshes of one panel (a close press while one
// runs) and across its panels, the server never has two icon requests of the class under way.
TEST_F(PanelTest, IconDownloadsNeverOverlapAcrossTheRefreshesAndPanelsOfOneClass) {
    std::vector<App> apps;
    for (int i = 0; i < 3; ++i) {
        const std::string path = "/slow" + std::to_string(i) + ".png";
        server_.slow(path, testing_support::promoIconPng(4 + i, 4, i), "image/png", 100ms);
        apps.push_back({"com.maker.game" + std::to_string(i), path});
    }
    const std::string text = descriptor(1, apps);
    write(kCache, text); // the cached list, its icons missing
    server_.serve("/promo.json", text);
    auto& a = panel();
    panel();
    stepFrames(2);
    a.CloseButtonClick();
    ASSERT_TRUE(runUntil([&] { return files().exists(icon(0)) && files().exists(icon(1)) && files().exists(icon(2)); }));
    ASSERT_TRUE(settle());
    EXPECT_EQ(server_.mostSlowAtOnce(), 1);
}

TEST_F(PanelTest, WithLogOnClearThePanelWritesNoStepLine) {
    server_.serve("/promo.json", descriptor(1, games(2)));
    for (const char* run : {"first download", "a version that is not new"}) {
        SCOPED_TRACE(run);
        restartGame();
        const int before = server_.requests("/promo.json");
        panel("/promo.json", false);
        ASSERT_TRUE(runUntil([&] { return server_.requests("/promo.json") == before + 1; }));
        ASSERT_TRUE(settle());
        EXPECT_TRUE(files().exists(kCache));
        EXPECT_FALSE(logged("SelfCrossPromo: "));
    }
}

} // namespace
