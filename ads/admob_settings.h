#pragma once
// The AdMob ad units of the build, highest eCPM first in every list. These are account settings, read from the
// build's settings and placed by the scene on the mediation manager; they are never logged in full.
#include <string>
#include <vector>

namespace ads {

struct AdMobSettings {
    std::vector<std::string> bannerAdUnitIds;
    std::vector<std::string> RectbannerAdUnitIds;
    std::vector<std::string> interstitalAdUnitIds;
    std::vector<std::string> rewardAdUnitIds;
    std::vector<std::string> rewardInterstitialAdUnitIds;
};

// "ca-app-pub-" + 16 digits + "/" + 10 digits: what a data check of the build's settings accepts.
bool isAdUnitId(const std::string& id);

} // namespace ads
