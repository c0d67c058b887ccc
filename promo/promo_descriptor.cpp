/*
 * Turns descriptor text into a checked CrossPromoDescriptor and builds store page addresses. The
 * parsing helpers throw on a malformed part, and parseDescriptor turns that into an empty result
 * with a message. A badly formed Id costs only its own entry, while a missing key or wrong type
 * refuses the whole descriptor.
 */
#include "promo/promo_descriptor.h"

#include "engine/json_guard.h"
#include "promo/promo_settings.h"

#include <cmath>
#include <limits>
#include <stdexcept>

namespace promo {

namespace {

// The reference points into `node`, so it must be copied before the tree goes away, as
// parseAppItem does.
const std::string& stringAt(const nlohmann::json& node, const char* key) {
    auto it = node.find(key);
    if (it == node.end() || !it->is_string()) throw std::runtime_error(std::string("\"") + key + "\" is not a string");
    return it->get_ref<const std::string&>();
}

// "Version" is a JSON number read as an integer (a fraction is cut off); one outside int is refused.
int versionOf(const nlohmann::json& root) {
    auto it = root.find("Version");
    if (it == root.end() || !it->is_number()) throw std::runtime_error("\"Version\" is not a number");
    // Tested first because is_number_integer is also true for unsigned values. Read as int64,
    // 18446744073709551615 would become -1 and pass the range check.
    if (it->is_number_unsigned()) {
        const auto v = it->get<std::uint64_t>();
        if (v > static_cast<std::uint64_t>(std::numeric_limits<int>::max()))
            throw std::runtime_error("\"Version\" is out of range");
        return static_cast<int>(v);
    }
    if (it->is_number_integer()) {
        const auto v = it->get<std::int64_t>();
        if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max())
            throw std::runtime_error("\"Version\" is out of range");
        return static_cast<int>(v);
    }
    const double d = std::trunc(it->get<double>());
    // Checked after the cut, so 2147483647.9 still passes as 2147483647. The negated form also
    // refuses NaN, for which both comparisons are false.
    if (!(d >= std::numeric_limits<int>::min() && d <= std::numeric_limits<int>::max()))
        throw std::runtime_error("\"Version\" is out of range");
    return static_cast<int>(d);
}

} // namespace

AppItem parseAppItem(const nlohmann::json& node) {
    if (!node.is_object()) throw std::runtime_error("an app is not an object");
    AppItem item;
    item.AppTitle = stringAt(node, "AppTitle");
    item.IconUrl = stringAt(node, "IconUrl");
    item.Id = stringAt(node, "Id");
    return item;
}

std::optional<CrossPromoDescriptor> parseDescriptor(std::string_view json, std::string* error) {
    try {
        const auto root = engine::parseJsonGuarded(json, settings::kMaxDescriptorBytes, settings::kMaxDescriptorDepth);
        if (!root.is_object()) throw std::runtime_error("the descriptor is not an object");
        CrossPromoDescriptor desc;
        desc.Version = versionOf(root);
        const std::string listKey = std::string(kAppsListKey) + kAndroidSuffix;
        auto list = root.find(listKey);
        if (list == root.end() || !list->is_array()) throw std::runtime_error("\"" + listKey + "\" is not an array");
        // Counts the list as sent, before entries with a bad Id are dropped.
        if (list->size() > static_cast<std::size_t>(settings::kMaxApps))
            throw std::runtime_error("more than " + std::to_string(settings::kMaxApps) + " apps");
        desc.AppsCount = static_cast<int>(list->size());
        for (int i = 0; i < desc.AppsCount; ++i) {
            AppItem item = parseAppItem((*list)[static_cast<std::size_t>(i)]);
            // Numbered before the Id check, so dropped entries leave gaps: of three apps with a
            // bad second Id, Items holds indexes 0 and 2 while AppsCount stays 3.
            item.index = i;
            if (isApplicationId(item.Id)) desc.Items.push_back(std::move(item));
        }
        return desc;
    } catch (const std::exception& e) {
        if (error) *error = e.what();
        return std::nullopt;
    }
}

bool isApplicationId(std::string_view id) {
    if (id.empty()) return false;
    for (char c : id) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '.';
        if (!ok) return false;
    }
    return true;
}

std::string percentEncode(std::string_view text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    for (char ch : text) {
        // A plain char may be signed, and a byte above 0x7F would then give a negative index into
        // kHex. As unsigned, 0xC3 gives 12 and 3, written %C3.
        const auto c = static_cast<unsigned char>(ch);
        const bool unreserved = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                                c == '-' || c == '.' || c == '_' || c == '~';
        if (unreserved) {
            out.push_back(ch);
        } else {
            out.push_back('%');
            out.push_back(kHex[c >> 4]);
            out.push_back(kHex[c & 0xF]);
        }
    }
    return out;
}

// Scene-set ids get here without passing isApplicationId, so the encoding keeps them inside the
// one parameter: "a&b" ends as "?id=a%26b". storeDetailsUrl is used as it stands and must not
// carry a query already.
std::string storePageUrl(std::string_view storeDetailsUrl, std::string_view id) {
    return std::string(storeDetailsUrl) + "?id=" + percentEncode(id);
}

} // namespace promo
