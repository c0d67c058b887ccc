#pragma once
// The publisher's account settings of the ironSource manager, the app-open ad and the consent check. They
// are fields of the components that use them; these are the values a new component holds until the build's
// settings give others. Never log them in full: maskedId() keeps the last four characters.
#include <string>
#include <string_view>

namespace ads {

// The ironSource application key: 9 lowercase hexadecimal characters.
inline constexpr std::string_view kIronSourceAppKey = "1b2e4d6fa";
// The app-open ad unit: "ca-app-pub-" + 16 digits + "/" + 10 digits.
inline constexpr std::string_view kAppOpenAdUnitId = "ca-app-pub-7302958146203571/5917304862";
// The hashed identifier of the consent test device: 32 uppercase hexadecimal characters.
inline constexpr std::string_view kConsentTestDeviceId = "7C1F5E3A9B2D4C6E8F0A1B3C5D7E9F21";

// `id` with all but its last four characters replaced by '*'.
inline std::string maskedId(std::string_view id) {
    if (id.size() <= 4) return std::string(id.size(), '*');
    return std::string(id.size() - 4, '*') + std::string(id.substr(id.size() - 4));
}

} // namespace ads
