// The further placements: each class with its own files, log lines and update; the icon placements never
// showing this game; the fixed icon link; the more-apps page with its scene-set and downloaded games.
#include "promo_fixture.h"

#include "promo/icon_link_manager.h"
#include "promo/more_apps_handler.h"
#include "promo/promo_placements.h"

#include <functional>
#include <set>

namespace {

using namespace promo_test;
using namespace promo;

// Places the remaining promotion classes in a small scene and checks what they leave in files,
// log, entries and opened links. Two fixture helpers build the scenes, one for any icon handler
// with traits and one for the more-apps page, so the tests can run several classes through the
// same table of cases. A case sets up the server and often the cache, places the handler, waits
// for a certain file, id or request count, lets transfers settle and then compares. The fixture's
// object pointers describe only the latest placement, so they have to be read before another one
// is made.
const std::string kStore = "https://store.example/store/apps/details?id=";

// Hides the handler's class so that one loop can drive different ones. Both functions capture the
// handler by reference, so a Placed is of use only while that handler lives; the tests place anew
// after each restart.
struct Placed {
    std::function<void()> refresh; // one more refresh from the cache
    std::function<const std::string&()> id;
};

class PlacementsTest : public PromoTest {
public: // the case tables place through these
    // The object names start with the class name from the traits, so two placements of different
    // classes can share a scene, as the separate-caches test needs. The image starts hidden, so
    // finding it active later means that the handler showed it.
    template <class T>
    T& iconPlacement(const std::string& path, bool closeShownAtFirst = false) {
        objects = panelObjects(std::string(T::kTraits.className));
        objects.close->setActive(closeShownAtFirst);
        objects.image->gameObject().setActive(false);
        return place<T>(T::kTraits.className, [&](T& h) {
            h.configFileUrl = server_.url(path);
            h.PromoImage = objects.image;
            h.PlayBtn = objects.play;
            h.closeButton = objects.close;
        });
    }

    // The page: handler, scene-set games, the list with its entry template and container, the open button.
    MoreAppsHandler& moreApps(const std::string& path, const std::vector<ItemElement>& sceneSet) {
        auto& button = engine().createObject("MoreAppsButton");
        moreAppsBtn = &button;
        auto& page = engine().createObject("MoreAppsPage");
        // The page is switched on only after every component has its fields, so whatever they do
        // on activation finds the list, the template and the button in place.
        page.setActive(false);
        fitter = &engine().createObject("Content", &page.transform()).transform();
        auto& list = page.addComponent<MoreAppsScrollController>();
        list._fitter = fitter;
        // The template function captures nothing from the fixture and therefore reaches the engine
        // through Engine::current(). It gives an entry its three children and ties them to the
        // ItemView that entries() and entryButton() read.
        list._itemTemplate = level::Prefab("Entry", [](engine::GameObject& o) {
            auto& view = o.addComponent<ItemView>();
            view.icon = &engine::Engine::current().createObject("Icon", &o.transform()).addComponent<engine::Image>();
            view.appName = &engine::Engine::current().createObject("Name", &o.transform()).addComponent<engine::Text>();
            view.btn = &engine::Engine::current().createObject("Get", &o.transform()).addComponent<engine::Button>();
        });
        // With no scene-set games the loader is left out altogether, so an empty list means a page
        // without an ItemLoader, not one with an empty loader.
        if (!sceneSet.empty()) page.addComponent<ItemLoader>().AndroidApps = sceneSet;
        auto& h = page.addComponent<MoreAppsHandler>();
        h.configFileUrl = server_.url(path);
        h._moreAppsBtn = &button;
        page.setActive(true);
        return h;
    }
    // Titles of the entries that stay (not being destroyed).
    std::vector<std::string> entries() {
        std::vector<std::string> titles;
        // A replaced entry can still hang under the container while it is being destroyed, so it
        // has to be skipped. The order of the children is kept, and the tests compare it exactly.
        for (auto* child : fitter->children())
            if (!child->gameObject().destroyed()) titles.push_back(child->gameObject().getComponent<ItemView>()->appName->text);
        return titles;
    }
    // Uses the same filter as entries(), so index i means the same entry in both. An index past
    // the end throws std::out_of_range through at().
    engine::Button& entryButton(std::size_t i) {
        std::vector<engine::Transform*> live;
        for (auto* child : fitter->children())
            if (!child->gameObject().destroyed()) live.push_back(child);
        return *live.at(i)->gameObject().getComponent<ItemView>()->btn;
    }

    PanelObjects objects;
    engine::GameObject* moreAppsBtn = nullptr;
    engine::Transform* fitter = nullptr;
};

// A line the placement must write with its prefix, or one it must not write under any prefix.
std::string line(const char* prefix, bool written, const char* text) { return written ? prefix + std::string(text) : text; }

TEST_F(PlacementsTest, EachClassKeepsItsOwnFilesAndWritesItsOwnLogLines) {
    const struct {
        const char* cls;
        std::function<void(PlacementsTest&)> place;
        const char* descriptorFile;
        const char* iconPrefix;
        const char* prefix;
        bool dataPath, downloaded, notNew, firstTime;
    } cases[] = {
        {"NativeAdsHandler", [](PlacementsTest& t) { t.iconPlacement<NativeAdsHandler>("/p.json"); },
         "Velmora_NativeAds.json", "NativeAds_", "NativeAds: ", true, true, true, true},
        {"IconLinkHandler", [](PlacementsTest& t) { t.iconPlacement<IconLinkHandler>("/p.json"); },
         "icon_Ads.json", "IconAds_", "NativeAds: ", false, true, false, false},
        {"GameLink2Handler", [](PlacementsTest& t) { t.iconPlacement<GameLink2Handler>("/p.json"); },
         "GameLink2_NativeAds.json", "Gamelink2NativeAds_", "NativeAds: ", true, true, true, true},
        {"GameLink3Handler", [](PlacementsTest& t) { t.iconPlacement<GameLink3Handler>("/p.json"); },
         "GameLink3_NativeAds.json", "Gamelink3NativeAds_", "NativeAds: ", false, false, false, false},
        {"MoreAppsHandler", [](PlacementsTest& t) { t.moreApps("/p.json", {}); },
         "Velmora_MoreApps.json", "MoreAppIcon_", "MoreAppsPage: ", true, true, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.cls);
        // The log checks depend on this restart too: IconLinkHandler must find no "First time file
        // load" line although the NativeAdsHandler case just before it logged one.
        restartGame();
        clearData();
        const std::string text = descriptor(1, games(2));
        server_.serve("/p.json", text);
        c.place(*this);
        // The list has two games, so the file ending in 1.png is the icon of the last one.
        ASSERT_TRUE(runUntil([&] { return files().exists(std::string(c.iconPrefix) + "1.png"); }));
        ASSERT_TRUE(settle());
        EXPECT_EQ(read(c.descriptorFile), text);
        EXPECT_EQ(read(std::string(c.iconPrefix) + "0.png"), testing_support::promoIconPng(4, 4, 0));
        EXPECT_FALSE(files().exists("Velmora_SelfCrossPromo.json"));
        // A line that is expected is looked up with its prefix, such as "NativeAds: First time
        // file load". One that is not expected is looked up bare, so it would be found under any
        // prefix and fail the check.
        EXPECT_EQ(logged(line(c.prefix, c.firstTime, "First time file load")), c.firstTime);
        EXPECT_EQ(logged(line(c.prefix, c.downloaded, "Descriptor downloaded")), c.downloaded);
        EXPECT_EQ(logged(line(c.prefix, c.dataPath, "data path: ")), c.dataPath);

        // The data directory is kept this time and the server still offers version 1, so this
        // start meets a version equal to the cached one.
        restartGame();
        c.place(*this);
        ASSERT_TRUE(runUntil([&] { return server_.requests("/p.json") == 2; }));
        ASSERT_TRUE(settle());
        EXPECT_EQ(logged(line(c.prefix, c.notNew, "Downloaded version is not new.")), c.notNew);
        // The next case uses the same path and waits for a count of exactly 2, so counting has to
        // start again from zero.
        server_.resetCounts();
    }
}

TEST_F(PlacementsTest, AnIconPlacementShowsOnlyOtherGamesAndHidesWhenItListsOnlyThisOne) {
    const auto others = games(1);
    // This game is at place 0 and the other at place 1, both with the same icon path, so the
    // checks have to tell them apart by id and not by picture.
    const std::vector<App> mixed{{kOwnId, others[0].iconPath}, others[0]};
    const std::vector<App> onlyOwn{{kOwnId, others[0].iconPath}};
    const struct {
        const char* cls;
        bool showsClose;
        std::function<Placed(PlacementsTest&)> place;
    } cases[] = {
        {"NativeAdsHandler", false, [](PlacementsTest& t) {
             auto& h = t.iconPlacement<NativeAdsHandler>("/p.json");
             // The return type is spelled out because a lambda would otherwise return a copy, and
             // the std::function declared to return a reference would then hand out a dangling
             // one.
             return Placed{[&h] { h.startRoutine(h.updateUI(false)); }, [&h]() -> const std::string& { return h.id; }};
         }},
        {"GameLink3Handler", true, [](PlacementsTest& t) {
             auto& h = t.iconPlacement<GameLink3Handler>("/p.json");
             return Placed{[&h] { h.startRoutine(h.updateUI(false)); }, [&h]() -> const std::string& { return h.id; }};
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.cls);
        restartGame();
        clearData();
        server_.serve("/p.json", descriptor(1, mixed));
        const Placed p = c.place(*this);
        ASSERT_TRUE(runUntil([&] { return p.id() == others[0].id; }));
        ASSERT_TRUE(settle());
        // If this game took part in an even draw of two, twenty refreshes would miss it about once
        // in a million runs. The id is compared without stepping a frame, so updateUI(false) has
        // to make its choice as soon as the routine is started.
        for (int refresh = 0; refresh < 20; ++refresh) {
            p.refresh();
            EXPECT_EQ(p.id(), others[0].id);
        }
        EXPECT_TRUE(objects.image->gameObject().activeSelf());
        ASSERT_NE(objects.image->sprite, nullptr);
        // iconPlacement() hid the close button at the start, so for NativeAdsHandler left alone
        // means still hidden.
        EXPECT_EQ(objects.close->activeSelf(), c.showsClose) << "NativeAdsHandler leaves its close button alone";
        ASSERT_TRUE(objects.play->click());
        EXPECT_EQ(openedUrls().back(), kStore + others[0].id);
        // Each refresh binds the button again, and after twenty of them one listener must remain;
        // otherwise a single click would open the store several times.
        EXPECT_EQ(objects.play->listenerCount(), 1u);

        restartGame();
        clearData();
        server_.serve("/p.json", descriptor(1, onlyOwn));
        const Placed own = c.place(*this);
        // Both objects were hidden by iconPlacement(), so they are switched on here, before any
        // frame runs; finding them hidden at the end is then the handler's doing.
        objects.close->setActive(true);
        objects.image->gameObject().setActive(true);
        ASSERT_TRUE(runUntil([&] { return files().exists(std::string(c.cls) == "NativeAdsHandler" ? "Velmora_NativeAds.json"
                                                                                                  : "GameLink3_NativeAds.json"); }));
        ASSERT_TRUE(settle());
        stepFrames(5);
        EXPECT_FALSE(objects.close->activeSelf());
        EXPECT_FALSE(objects.image->gameObject().activeSelf());
        EXPECT_TRUE(own.id().empty()) << "nothing drawn";
    }
}

TEST_F(PlacementsTest, PlacementsOfDifferentClassesKeepSeparateCachesAndVersions) {
    const std::string native3 = descriptor(3, games(2));
    server_.serve("/native.json", native3);
    // The lower version is deliberate: with a shared cache, version 1 would not count as new
    // beside version 3 and this list would be dropped. The third game gives the class a file,
    // Gamelink2NativeAds_2.png, with no counterpart in the other.
    server_.serve("/gl2.json", descriptor(1, games(3)));
    iconPlacement<NativeAdsHandler>("/native.json");
    iconPlacement<GameLink2Handler>("/gl2.json");
    ASSERT_TRUE(runUntil([&] { return files().exists("Gamelink2NativeAds_2.png") && files().exists("NativeAds_1.png"); }));
    ASSERT_TRUE(settle());
    const std::string gl2 = read("GameLink2_NativeAds.json");
    EXPECT_EQ(read("Velmora_NativeAds.json"), native3);
    EXPECT_FALSE(files().exists("NativeAds_2.png"));

    restartGame();
    server_.resetCounts();
    // The game at place 0 keeps its id and path but gets shade 50, so the new version has to fetch
    // the picture again even though a file for it exists.
    const std::string native4 = descriptor(4, games(1, 50));
    server_.serve("/native.json", native4);
    iconPlacement<NativeAdsHandler>("/native.json");
    iconPlacement<GameLink2Handler>("/gl2.json");
    ASSERT_TRUE(runUntil([&] { return read("Velmora_NativeAds.json") == native4; }));
    ASSERT_TRUE(settle());
    EXPECT_EQ(read("NativeAds_0.png"), testing_support::promoIconPng(4, 4, 50));
    EXPECT_FALSE(files().exists("NativeAds_1.png")) << "gone with its app";
    EXPECT_EQ(read("GameLink2_NativeAds.json"), gl2);
    EXPECT_TRUE(files().exists("Gamelink2NativeAds_1.png"));
    EXPECT_EQ(server_.requests("/gl2.json"), 1);
    // The other class lists the same icon path, so a count of 1 also shows that it did not fetch
    // again while its own descriptor stayed at version 1.
    EXPECT_EQ(server_.requests("/icon0.png"), 1) << "only NativeAdsHandler fetched its new icon";
}

TEST_F(PlacementsTest, TheIconLinkKeepsItsFirstDrawUnlessItRandomizes) {
    std::vector<AppElement> elements;
    for (int i = 0; i < 5; ++i)
        elements.push_back({"Game " + std::to_string(i), nullptr, "com.maker.g" + std::to_string(i)});
    for (bool randomize : {false, true}) {
        SCOPED_TRACE(randomize ? "randomize" : "fixed");
        auto& button = engine().createObject("IconLink");
        // Hidden beforehand, so that seeing it active after one frame shows the manager did it.
        button.setActive(false);
        auto& btn = button.addComponent<engine::Button>();
        auto& img = button.addComponent<engine::Image>();
        auto& link = place<IconLinkManager>("IconLinkManager", [&](IconLinkManager& m) {
            m.iconImg = &img;
            m.iconBtn = &btn;
            m.appElement = elements;
            m.randomize = randomize;
        });
        stepFrames(1);
        EXPECT_TRUE(button.activeSelf()) << "shown at start";
        std::set<int> shown;
        // With five games to choose from, thirty random draws landing on the same one is next to
        // impossible, so more than one value in the set reliably marks the randomizing run.
        for (int refresh = 0; refresh < 30; ++refresh) {
            link.manageUI();
            shown.insert(link.rand);
            // rand is the index into appElement, and the element kept for the click has to match
            // it after every refresh.
            EXPECT_EQ(link.currentElement.appId, elements[static_cast<std::size_t>(link.rand)].appId);
            EXPECT_EQ(btn.listenerCount(), 1u);
        }
        EXPECT_EQ(shown.size() > 1, randomize);
        EXPECT_EQ(link.Once, !randomize);
        ASSERT_TRUE(btn.click());
        EXPECT_EQ(openedUrls().back(), kStore + link.currentElement.appId);
    }
    // No games are given here, so the button must stay hidden both after the start and after an
    // explicit refresh.
    auto& empty = engine().createObject("Empty");
    empty.setActive(false);
    auto& none = place<IconLinkManager>("None", [&](IconLinkManager& m) { m.iconBtn = &empty.addComponent<engine::Button>(); });
    stepFrames(1);
    none.manageUI();
    EXPECT_FALSE(empty.activeSelf()) << "nothing to show";
}

TEST_F(PlacementsTest, TheMoreAppsPageReplacesItsSceneSetGamesByTheDescriptorsLeavingThisGameOut) {
    // Cached: five games, the third of them this one.
    auto apps = games(5);
    // Only the id changes; the title stays "Game 2", so its absence from the entries shows that
    // the app was left out.
    apps[2].id = kOwnId;
    write("Velmora_MoreApps.json", descriptor(1, apps));
    for (int i = 0; i < 5; ++i) write("MoreAppIcon_" + std::to_string(i) + ".png", testing_support::promoIconPng(3, 3, i));
    // The download fails, so everything the page shows beyond its scene-set games comes from the
    // cache written above.
    server_.status("/more.json", 404);

    auto& page = moreApps("/more.json", {{nullptr, "Scene A", "com.scene.a"}, {nullptr, "Scene B", "com.scene.b"}});
    stepFrames(1);
    EXPECT_EQ(entries(), (std::vector<std::string>{"Game 0", "Game 1", "Game 3", "Game 4"}));
    EXPECT_EQ(page.getComponent<MoreAppsScrollController>()->ItemCount(), 4);
    EXPECT_TRUE(moreAppsBtn->activeSelf());
    // The third entry is Game 3, because Game 2 is left out; the link must follow the entry and
    // not its position, which would give com.maker.game2.
    ASSERT_TRUE(entryButton(2).click());
    EXPECT_EQ(openedUrls().back(), kStore + "com.maker.game3");
    auto* icon = fitter->child(fitter->childCount() - 1).gameObject().getComponent<ItemView>()->icon.get();
    ASSERT_NE(icon->sprite, nullptr);
    stepSeconds(0.2);
    EXPECT_EQ(page.getComponent<ItemLoader>(), nullptr) << "the scene-set games' loader goes after 0.1 s";
    ASSERT_TRUE(settle());
}

TEST_F(PlacementsTest, TheMoreAppsPageKeepsItsSceneSetGamesWhenNoIconArrivesAndHidesItsButtonWhenEmpty) {
    // Neither icon path is set up on the server, so the descriptor arrives but its pictures do
    // not.
    server_.serve("/more.json", descriptor(1, {{"com.maker.x", "/x.png"}, {"com.maker.y", "/y.png"}}));
    moreApps("/more.json", {{nullptr, "Scene A", "com.scene.a"}, {nullptr, "This", kOwnId}, {nullptr, "Scene B", "com.scene.b"}});
    stepFrames(1);
    EXPECT_EQ(entries(), (std::vector<std::string>{"Scene A", "Scene B"}));
    EXPECT_TRUE(moreAppsBtn->activeSelf());
    ASSERT_TRUE(runUntil([&] { return server_.requests("/y.png") == 1; }));
    ASSERT_TRUE(settle());
    stepFrames(2);
    // The descriptor is kept even without icons, yet the entries below are still the scene-set
    // ones: a kept list alone does not replace them.
    EXPECT_TRUE(files().exists("Velmora_MoreApps.json"));
    EXPECT_EQ(entries(), (std::vector<std::string>{"Scene A", "Scene B"}));
    EXPECT_TRUE(moreAppsBtn->activeSelf());
    // This game stood second in the scene-set list and was skipped, so index 1 now means Scene B.
    ASSERT_TRUE(entryButton(1).click());
    EXPECT_EQ(openedUrls().back(), kStore + "com.scene.b");

    restartGame();
    // The first half left a descriptor in the cache; it has to go so that this page has neither
    // cached, downloaded nor scene-set games.
    clearData();
    server_.status("/more.json", 500);
    moreApps("/more.json", {});
    ASSERT_TRUE(settle());
    EXPECT_FALSE(moreAppsBtn->activeSelf());
}

} // namespace
