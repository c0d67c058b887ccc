// The placement components: interstitials on activation, the rectangle banner following its panels, and
// the loading panel that removes itself.
#include "is_fixture.h"

#include "ads/ad_placements.h"
#include "ads/ads_manager_is.h"

namespace {

using ads::Adscaller_GF;
using ads::RectBannerManager;
using platform::ironsource::AdFormat;

class PlacementsTest : public ads_test::IsAdsTest {
protected:
    // A panel that starts closed, carrying placement T.
    template <class T>
    T& panel(const std::string& name, const std::function<void(T&)>& configure = {}) {
        auto& obj = engine().createObject(name);
        // Closed before the component is added, so `configure` can set fields such as isReverse
        // before the test first opens the panel.
        obj.setActive(false);
        auto& c = obj.addComponent<T>();
        if (configure) configure(c);
        return c;
    }
    bool rectBannerVisible() {
        // Banners of other sizes may be visible at the same time; only a medium rectangle counts.
        for (const auto& b : admob().visibleBanners())
            if (b.size.kind == platform::admob::AdSize::Kind::MediumRectangle) return true;
        return false;
    }
};

TEST_F(PlacementsTest, AnInterstitialPlacementAsksEachTimeItOpensAndNothingWithoutAManager) {
    auto& caller = panel<Adscaller_GF>("LevelComplete");
    caller.gameObject().setActive(true);
    stepSeconds(8.0);
    EXPECT_EQ(ironSource().loads().size(), 0u) << "no manager: nothing asked";
    caller.gameObject().setActive(false);

    // The panel was closed again above, so the shows counted below come from fresh openings made
    // with a manager present.
    placeIronSource();
    stepSeconds(1.0);
    for (int open = 1; open <= 2; ++open) {
        caller.gameObject().setActive(true);
        // The count is cumulative and read with no frame stepped in between: 1 after the first
        // opening, 2 after the second.
        EXPECT_EQ(ironSource().shows(AdFormat::Interstitial), open);
        stepSeconds(2.0);
        caller.gameObject().setActive(false);
    }
}

TEST_F(PlacementsTest, TheRectangleBannerFollowsItsPanelsAndAReversePanelHidesItWhileOpen) {
    placeManager();
    stepSeconds(2.0);
    auto& pause = panel<RectBannerManager>("PauseMenu");
    auto& shop = panel<RectBannerManager>("Shop", [](RectBannerManager& r) { r.isReverse = true; });

    pause.gameObject().setActive(true);
    stepFrames(1);
    EXPECT_TRUE(rectBannerVisible());
    shop.gameObject().setActive(true);
    stepSeconds(0.05);
    EXPECT_TRUE(rectBannerVisible()) << "hidden only 0.1 s after the reverse panel opens";
    // Together with the 0.05 s above this makes 0.15 s, past the 0.1 s delay, while the pause
    // panel is still open.
    stepSeconds(0.1);
    EXPECT_FALSE(rectBannerVisible());
    shop.gameObject().setActive(false);
    stepFrames(1);
    EXPECT_TRUE(rectBannerVisible()) << "restored when it closes";

    // Closed before its 0.1 s ran out: the restore is the last word, no late hide follows.
    shop.gameObject().setActive(true);
    stepSeconds(0.03);
    shop.gameObject().setActive(false);
    // A hide still pending from the 0.03 s opening would fall due within this wait and show up in
    // the next check.
    stepSeconds(0.5);
    EXPECT_TRUE(rectBannerVisible());

    pause.gameObject().setActive(false);
    stepFrames(1);
    EXPECT_FALSE(rectBannerVisible());
}

TEST_F(PlacementsTest, ALoadingPanelRemovesItselfShortlyAfterItOpensEvenOverAFrozenScreen) {
    // A time scale of 0 proves that the delay runs on unscaled time: at either scale the panel is
    // there after 0.25 s and gone by 0.35 s.
    for (float timeScale : {1.0f, 0.0f}) {
        engine().time().setTimeScale(timeScale);
        auto& loading = panel<ads::DestroyAdsLoadPannel>("AdsLoading");
        // The panel destroys its own object, so the checks go through a Ref, which then turns
        // empty; the plain reference `loading` must not be used after that.
        engine::Ref<engine::GameObject> obj(&loading.gameObject());
        obj->setActive(true);
        stepSeconds(0.25);
        EXPECT_TRUE(static_cast<bool>(obj)) << timeScale;
        stepSeconds(0.1);
        EXPECT_FALSE(static_cast<bool>(obj)) << timeScale;
    }
}

} // namespace
