#pragma once
// The banner settings shared by the mediation manager and the banner handlers, and how each maps onto the
// ad network's own size and position.
#include "platform/ads_sdk/admob_sdk.h"

namespace ads {

enum class BannerSize { Banner = 0, SmartBanner = 1, MediumRectangle = 2, IABBanner = 3, Leaderboard = 4, Adaptive = 5 };
enum class BannerPosition { Bottom = 0, Top = 1, TopLeft = 2, TopRight = 3, BottomLeft = 4, BottomRight = 5, Center = 6 };

// Adaptive is anchored for the current orientation at the full screen width.
platform::admob::AdSize toAdSize(BannerSize size);
platform::admob::AdPosition toAdPosition(BannerPosition position);

} // namespace ads
