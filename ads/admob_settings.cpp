/*
 * Checks the shape of an AdMob ad unit id without asking the network whether the unit exists.
 */
#include "ads/admob_settings.h"

#include <algorithm>
#include <cctype>
#include <string_view>

namespace ads {

bool isAdUnitId(const std::string& id) {
    constexpr std::string_view prefix = "ca-app-pub-";
    constexpr std::size_t publisher = 16, unit = 10;
    // The length must be 11 + 16 + 1 + 10 = 38. Testing it first keeps every substr and the index
    // of the slash below in range.
    if (id.size() != prefix.size() + publisher + 1 + unit || !id.starts_with(prefix)) return false;
    auto digits = [](std::string_view s) {
        // The unsigned type matters: isdigit is undefined for negative char values.
        return std::all_of(s.begin(), s.end(), [](unsigned char c) { return std::isdigit(c) != 0; });
    };
    const std::string_view rest = std::string_view(id).substr(prefix.size());
    return digits(rest.substr(0, publisher)) && rest[publisher] == '/' && digits(rest.substr(publisher + 1));
}

} // namespace ads
