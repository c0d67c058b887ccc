#pragma once
// The AdMob ad units of the build, highest eCPM first in every list. These are account settings: the scene
// places them on the mediation manager, and they are never logged in full.
#include <string>
#include <vector>

namespace ads {

struct AdMobSettings {
    std::vector<std::string> bannerAdUnitIds{"ca-app-pub-7302958146203571/4718203961"};
    // The rectangle banner uses the simple banner's unit unless the build names its own.
    std::vector<std::string> RectbannerAdUnitIds{"ca-app-pub-7302958146203571/4718203961"};
    std::vector<std::string> interstitalAdUnitIds{"ca-app-pub-7302958146203571/8150372946"};
    std::vector<std::string> rewardAdUnitIds{"ca-app-pub-7302958146203571/2063819475"};
    // The rewarded interstitial uses the rewarded video's unit unless the build names its own.
    std::vector<std::string> rewardInterstitialAdUnitIds{"ca-app-pub-7302958146203571/2063819475"};
};

// "ca-app-pub-" + 16 digits + "/" + 10 digits: what a data check of the build's settings accepts.
bool isAdUnitId(const std::string& id);

} // namespace ads
