// What a hostile or broken server can do to a placement with a cache: each case ends with the cache as it
// was (or, for icons, the refused icon as it was and the good one fetched), the panel still showing, and the
// store button leading only to the store.
#include "promo_fixture.h"

#include "promo/self_cross_promotion_handler.h"

#include <functional>

namespace {

using namespace promo_test;
using promo::SelfCrossPromotionHandler;
using testing_support::PromoServer;

// Each test sets up replies on the loopback server, places one panel, lets the transfers run in
// real time until they are idle, and then reads back the cache files, the handler's fields and the
// opened links. The two table-driven tests restart the game for each case and write the version 1
// cache before the panel is placed, so a case does not build on the files of the one before. The
// server belongs to the fixture and outlives those restarts, which is why each case takes its own
// path off it at the end.
const std::string kCache = "Velmora_SelfCrossPromo.json";
std::string icon(int i) { return "SelfCrossPromo_" + std::to_string(i) + ".png"; }
// A 3 by 3 image with shade 100 or 101 differs from the images served in these tests (4x4, 5x5,
// 7x7), so comparing bytes tells an untouched file from a fetched one.
std::string oldIcon(int i) { return testing_support::promoIconPng(3, 3, 100 + i); }
const std::string kStore = "https://store.example/store/apps/details?id=";

class HostileTest : public PromoTest {
protected:
    // Version 1 with two games, icons cached: what an earlier run left.
    std::string cacheVersion1() {
        clearData();
        // The two icon paths are not set up on the server, so the cached pictures can only come
        // from the files written below.
        const std::string text = descriptor(1, {{"com.maker.a", "/old0.png"}, {"com.maker.b", "/old1.png"}});
        write(kCache, text);
        write(icon(0), oldIcon(0));
        write(icon(1), oldIcon(1));
        return text;
    }
    SelfCrossPromotionHandler& panel() {
        // Kept in the fixture because the last test clicks the play button; each call replaces the
        // objects of the call before.
        objects = panelObjects("");
        return place<SelfCrossPromotionHandler>("SelfCrossPromo", [&](SelfCrossPromotionHandler& h) {
            h.configFileUrl = server_.url("/promo.json");
            h.PromoImage = objects.image;
            h.PlayBtn = objects.play;
            h.closeBtn = objects.close;
        });
    }
    PanelObjects objects;
};

TEST_F(HostileTest, ADescriptorTheGameCannotUseLeavesTheCacheAsItWas) {
    // The brackets balance and both expected keys have the right types, with version 2 above the
    // cached 1, so the nesting depth of 5000 under an extra key is what sets this reply apart.
    const std::string deep = "{\"Version\": 2, \"AppsList-Android\": [], \"x\": " + std::string(5000, '[') +
                             std::string(5000, ']') + "}";
    const struct {
        const char* what;
        std::function<void(PromoServer&)> serve;
    } cases[] = {
        {"not JSON", [](PromoServer& s) { s.serve("/promo.json", "<html>maintenance</html>", "text/html"); }},
        {"wrong types", [](PromoServer& s) { s.serve("/promo.json", R"({"Version": "2", "AppsList-Android": {}})"); }},
        {"huge", [](PromoServer& s) { s.serve("/promo.json", testing_support::noise(3u << 20)); }},
        {"deeply nested", [deep](PromoServer& s) { s.serve("/promo.json", deep); }},
        {"an endless body", [](PromoServer& s) { s.endless("/promo.json"); }},
        {"a stalled server", [](PromoServer& s) { s.stall("/promo.json"); }},
        {"a redirect to a file", [](PromoServer& s) { s.redirect("/promo.json", "file:///etc/passwd"); }},
        {"a server error", [](PromoServer& s) { s.status("/promo.json", 503); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        restartGame();
        const std::string cached = cacheVersion1();
        c.serve(server_);
        auto& h = panel();
        // settle() alone could return before the download has begun, since six frames with nothing
        // in flight satisfy it, and an untouched cache would then prove nothing.
        ASSERT_TRUE(runUntil([&] { return server_.requests("/promo.json") >= 1; }));
        // The stalled and endless replies end only through the transfer limits that restartGame()
        // sets again, 1.5 s in total, well within the 8 s settle() allows.
        ASSERT_TRUE(settle());
        EXPECT_EQ(read(kCache), cached);
        EXPECT_EQ(read(icon(0)), oldIcon(0));
        EXPECT_EQ(read(icon(1)), oldIcon(1));
        EXPECT_TRUE(h.isLoaded) << "the cached choice stays";
        EXPECT_TRUE(h.id == "com.maker.a" || h.id == "com.maker.b");
        server_.forget("/promo.json");
    }
}

TEST_F(HostileTest, AnIconTheGameCannotUseIsRefusedAndTheOldFileKept) {
    const struct {
        const char* what;
        std::string url; // of app 0's icon; "" for the server's /bad.png
        std::function<void(PromoServer&)> serve;
    } cases[] = {
        {"a file URL", "file:///etc/hostname", {}},
        {"an ftp URL", "ftp://127.0.0.1/icon.png", {}},
        {"a redirect to a file", "", [](PromoServer& s) { s.redirect("/bad.png", "file:///etc/hostname"); }},
        {"not an image", "", [](PromoServer& s) { s.serve("/bad.png", "GIF89a or not, no", "image/png"); }},
        {"a PNG beyond the image size limit", "", [](PromoServer& s) {
             // The signature and a header claiming 100000 x 100000 pixels.
             std::string png("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR\0\x01\x86\xa0\0\x01\x86\xa0\x08\x06\0\0\0\0\0\0\0", 33);
             // The length 33 given above is needed because the text holds zero bytes; without it
             // the string would end at the first one, right after the eight signature bytes.
             s.serve("/bad.png", png, "image/png");
         }},
        {"huge", "", [](PromoServer& s) { s.serve("/bad.png", testing_support::noise(5u << 20), "image/png"); }},
        {"an endless body", "", [](PromoServer& s) { s.endless("/bad.png"); }},
        {"a stalled server", "", [](PromoServer& s) { s.stall("/bad.png"); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        restartGame();
        cacheVersion1();
        server_.serve("/good.png", testing_support::promoIconPng(7, 7, 7), "image/png");
        // The two plain URL cases carry an empty std::function, and calling that would throw
        // std::bad_function_call.
        if (c.serve) c.serve(server_);
        // Both ids stand at the same places as in the cached list. That matters for the check on
        // icon 0: a place that changes to another game loses its old icon, while here the old
        // picture still belongs to com.maker.a.
        nlohmann::json d = {{"Version", 2},
                            {"AppsList-Android",
                             {{{"AppTitle", "bad"}, {"IconUrl", c.url.empty() ? server_.url("/bad.png") : c.url}, {"Id", "com.maker.a"}},
                              {{"AppTitle", "good"}, {"IconUrl", server_.url("/good.png")}, {"Id", "com.maker.b"}}}}};
        server_.serve("/promo.json", d.dump());
        panel();
        // The usable app is listed second, so its new bytes arriving at place 1 show that refusing
        // app 0 does not end the refresh.
        ASSERT_TRUE(runUntil([&] { return read(icon(1)) == testing_support::promoIconPng(7, 7, 7); }));
        ASSERT_TRUE(settle());
        EXPECT_EQ(read(kCache), d.dump()) << "the descriptor itself is fine";
        EXPECT_EQ(read(icon(0)), oldIcon(0));
        server_.forget("/bad.png");
    }
}

TEST_F(HostileTest, AnAppWhoseIdIsNotAPackageNameIsNeverDrawnNorFetchedAndTheStoreButtonStaysOnTheStore) {
    // An id ends up in the store link, so one holding & or ? could change the link's parameters.
    // The literal on the next line is split because the hex escape would otherwise take in the
    // first letter of "evil".
    const std::string bad[] = {"com.a&id=com.evil", "../../evil", "x?id=y", "com.a#b", "com a", "https://evil.example",
                               "com.\xE2\x80\xAE" "evil", "javascript:alert(1)"};
    nlohmann::json list = nlohmann::json::array();
    for (const auto& id : bad) list.push_back({{"AppTitle", "bad"}, {"IconUrl", server_.url("/bad.png")}, {"Id", id}});
    list.push_back({{"AppTitle", "good"}, {"IconUrl", server_.url("/good.png")}, {"Id", "com.maker.good"}});
    // A valid image is served here, so the zero request count below is due to the id and not to a
    // picture that failed.
    server_.serve("/bad.png", testing_support::promoIconPng(4, 4, 1), "image/png");
    server_.serve("/good.png", testing_support::promoIconPng(5, 5, 2), "image/png");
    server_.serve("/promo.json", nlohmann::json{{"Version", 1}, {"AppsList-Android", list}}.dump());

    auto& h = panel();
    ASSERT_TRUE(runUntil([&] { return h.isLoaded; }));
    ASSERT_TRUE(settle());
    // Eight refused ids come first, so the good app keeps index 8 and its file is
    // SelfCrossPromo_8.png; refused entries do not shift the numbering.
    const int good = static_cast<int>(std::size(bad));
    EXPECT_EQ(h.randomNumberofApps, good) << "numbered by its place in the list";
    EXPECT_EQ(read(icon(good)), testing_support::promoIconPng(5, 5, 2));
    EXPECT_EQ(server_.requests("/bad.png"), 0);
    EXPECT_TRUE(logged("app 0 left out", engine::LogLevel::Warning));
    // The choice is random and each close draws again, so a single draw could miss a refused app
    // by luck.
    for (int press = 0; press < 5; ++press) {
        h.CloseButtonClick();
        stepFrames(1);
        EXPECT_EQ(h.id, "com.maker.good");
        ASSERT_TRUE(objects.play->click());
        EXPECT_EQ(openedUrls().back(), kStore + "com.maker.good");
    }
}

} // namespace
