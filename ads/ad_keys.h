#pragma once
// The publisher's account settings (the ironSource key, the app-open unit, the consent test device) are
// fields of the components that use them, placed there from the build's settings; a new component holds
// none. Never log them in full: maskedId() keeps the last four characters.
#include <string>
#include <string_view>

namespace ads {

// `id` with all but its last four characters replaced by '*'.
inline std::string maskedId(std::string_view id) {
    if (id.size() <= 4) return std::string(id.size(), '*');
    return std::string(id.size() - 4, '*') + std::string(id.substr(id.size() - 4));
}

} // namespace ads
