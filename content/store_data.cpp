/*
 * Turns the text of the store and settings files into checked structs, or throws DataError. Text
 * goes through parseFile first, then field readers built on engine::JsonFields test each value as
 * it is copied out; their JsonFieldError becomes a DataError at the edge of parseStore or
 * readSettings. An override is merged as raw JSON and then read by the same readSettings, so both
 * sources obey one set of rules. Nothing is kept between calls.
 */
#include "content/store_data.h"

#include "content/level_data.h"

#include "ads/ad_keys.h"

#include "engine/json_guard.h"
#include "engine/json_reader.h"

#include <algorithm>
#include <cctype>

namespace content {

using nlohmann::json;

namespace {

constexpr int kMaxOfferVideos = 100;
constexpr int kMaxOfferCoins = 1'000'000;
constexpr std::size_t kMaxUrlLength = 2000;
constexpr std::size_t kMaxPackageNameLength = 255;

// Applies the size and depth limits while parsing, and puts the file name in front of the parser's
// message. Mistakes in the fields surface later and are converted by the callers' function-level
// handlers instead.
json parseFile(std::string_view text, std::string_view file) {
    try {
        return engine::parseJsonGuarded(text, kMaxDataFileBytes, kMaxDataDepth);
    } catch (const engine::JsonError& e) {
        throw DataError(std::string(file) + ": " + e.what());
    }
}

bool isAsciiAlpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isAsciiDigit(char c) { return c >= '0' && c <= '9'; }

bool startsWithNoCase(std::string_view s, std::string_view prefix) {
    return s.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), s.begin(), [](char p, char c) {
               return std::tolower(static_cast<unsigned char>(c)) == p;
           });
}

// Why `url` cannot be opened as a web page, or empty when it can. The host is plain (letters, digits, '-',
// '.', an optional port): a user part ("name@") could make the address read as one site and open another.
std::string urlFault(std::string_view url, bool query) {
    // Bytes are compared as unsigned: where char is signed, a UTF-8 byte such as 0xC3 would be
    // negative and count as a control character. Such bytes may therefore stand in a path, while
    // the host test below still refuses them.
    const bool badByte = std::any_of(url.begin(), url.end(), [](char c) {
        const auto b = static_cast<unsigned char>(c);
        return b <= 0x20 || b == 0x7f;
    });
    if (badByte) return "must not hold spaces or control characters";
    std::size_t at = 0;
    if (startsWithNoCase(url, "https://")) at = 8;
    else if (startsWithNoCase(url, "http://")) at = 7;
    else return "must be an http or https address";
    const std::size_t end = std::min(url.find_first_of("/?#", at), url.size());
    std::string_view authority = url.substr(at, end - at);
    // Splitting at the first colon leaves later ones in the port, where the digit test refuses
    // them. "name:pw@host" fails the same way, with "pw@host" as its port.
    if (const auto colon = authority.find(':'); colon != std::string_view::npos) {
        const std::string_view port = authority.substr(colon + 1);
        // The order matters: std::stoi throws on empty or non-numeric text, and the limit of five
        // digits caps the value at 99999, which fits an int. "0" and "70000" reach the range test
        // and are refused there.
        if (port.empty() || port.size() > 5 || !std::all_of(port.begin(), port.end(), isAsciiDigit) ||
            std::stoi(std::string(port)) < 1 || std::stoi(std::string(port)) > 65535)
            return "must have a port from 1 to 65535 after its host";
        authority = authority.substr(0, colon);
    }
    if (authority.empty()) return "must name a host after \"" + std::string(url.substr(0, at)) + "\"";
    const bool plainHost = std::all_of(authority.begin(), authority.end(),
                                       [](char c) { return isAsciiAlpha(c) || isAsciiDigit(c) || c == '-' || c == '.'; });
    if (!plainHost) return "must name its host with letters, digits, '-' and '.' only";
    if (!query && url.find_first_of("?#", end) != std::string_view::npos)
        return "must not hold a query or a fragment (the package is added to it as \"?id=\")";
    return {};
}

// Walks the name once; `segmentStart` is true while the next character must be a letter. "a..b"
// fails at the second dot, "a.1b" at the digit, and "a." or an empty name at the final return
// because a segment is still awaited. A single segment without dots is accepted.
bool validPackageName(std::string_view name) {
    bool segmentStart = true;
    for (const char c : name) {
        if (c == '.') {
            if (segmentStart) return false;
            segmentStart = true;
        } else if (segmentStart) {
            if (!isAsciiAlpha(c)) return false;
            segmentStart = false;
        } else if (!isAsciiAlpha(c) && !isAsciiDigit(c) && c != '_') {
            return false;
        }
    }
    return !segmentStart;
}

// `query` says whether "?" and "#" may follow the host; the default allows them. The length limit
// is applied by the string reader, before the address itself is examined.
std::string readUrl(const engine::JsonFields& f, std::string_view name, bool query = true) {
    const std::string url = f.string(name, engine::JsonTextRules{.allowEmpty = false, .maxLength = kMaxUrlLength});
    if (const std::string fault = urlFault(url, query); !fault.empty()) f.fail(name, fault + ", got " + engine::shownJson(url));
    return url;
}

// Ids are account settings: an error names where one is and what is wrong, and shows it masked.
std::string maskedText(const nlohmann::json& v) {
    // Only strings are masked, as an id can only be used as a string; other types go to the
    // ordinary display.
    return v.is_string() ? "\"" + ads::maskedId(v.get<std::string>()) + "\" (masked)" : engine::shownJson(v);
}

// The value is passed apart from its name so that a lone field and a list entry share this check.
// is_string must come first: get<std::string> on another type throws the JSON library's own
// exception, which the JsonFieldError handler would not turn into a DataError.
std::string readAdUnitId(const engine::JsonFields& f, std::string_view name, const nlohmann::json& v) {
    if (!v.is_string() || !ads::isAdUnitId(v.get<std::string>()))
        f.fail(name, "must be an ad unit id of the form \"ca-app-pub-\" + 16 digits + \"/\" + 10 digits, got " +
                         maskedText(v));
    return v.get<std::string>();
}

std::vector<std::string> readAdUnits(const engine::JsonFields& f, std::string_view name) {
    // The reader's own refusal would show a lone id in full.
    if (const json& v = f.required(name); !v.is_array()) f.fail(name, "must be a list of ad unit ids, got " + maskedText(v));
    const json& list = f.array(name, false, static_cast<std::size_t>(kMaxAdUnits));
    if (list.empty()) f.fail(name, "must hold at least one ad unit id");
    std::vector<std::string> out;
    for (std::size_t i = 0; i < list.size(); ++i) {
        // Gives the error the position in the list, for example "bannerAdUnitIds[2]" for the third
        // id. The ids are stored in file order, which carries their priority.
        const std::string item = std::string(name) + "[" + std::to_string(i) + "]";
        out.push_back(readAdUnitId(f, item, list[i]));
    }
    return out;
}

// `count` characters of `digits` exactly.
bool isKey(const std::string& s, std::size_t count, std::string_view digits) {
    return s.size() == count && s.find_first_not_of(digits) == std::string::npos;
}

// `digits` decides what passes and `kind` only words the error, so the two must agree. Case
// counts: an "A" in a key read with the lowercase set is refused.
std::string readKey(const engine::JsonFields& f, std::string_view name, std::size_t count, std::string_view digits,
                    std::string_view kind) {
    const json& v = f.required(name);
    if (!v.is_string() || !isKey(v.get<std::string>(), count, digits))
        f.fail(name, "must be " + std::to_string(count) + " " + std::string(kind) + " hexadecimal characters, got " +
                         maskedText(v));
    return v.get<std::string>();
}

// The names in the braces and the reads below must be kept in step when a setting is added. The
// "ads." prefix makes an error point at the nested key instead of a top-level one.
void readAds(const engine::JsonFields& top, BuildSettings& s) {
    const engine::JsonFields f(top.required("ads"), top.place(), "ads.", "the ad accounts",
                               {"bannerAdUnitIds", "RectbannerAdUnitIds", "interstitalAdUnitIds", "rewardAdUnitIds",
                                "rewardInterstitialAdUnitIds", "appOpenAdUnitId", "ironSourceAppKey",
                                "consentTestDeviceId"});
    s.admob.bannerAdUnitIds = readAdUnits(f, "bannerAdUnitIds");
    s.admob.RectbannerAdUnitIds = readAdUnits(f, "RectbannerAdUnitIds");
    s.admob.interstitalAdUnitIds = readAdUnits(f, "interstitalAdUnitIds");
    s.admob.rewardAdUnitIds = readAdUnits(f, "rewardAdUnitIds");
    s.admob.rewardInterstitialAdUnitIds = readAdUnits(f, "rewardInterstitialAdUnitIds");
    s.appOpenAdUnitId = readAdUnitId(f, "appOpenAdUnitId", f.required("appOpenAdUnitId"));
    s.ironSourceAppKey = readKey(f, "ironSourceAppKey", 9, "0123456789abcdef", "lowercase");
    s.consentTestDeviceId = readKey(f, "consentTestDeviceId", 32, "0123456789ABCDEF", "uppercase");
}

void readPromo(const engine::JsonFields& top, BuildSettings& s) {
    const engine::JsonFields f(top.required("promo"), top.place(), "promo.", "the promotion descriptor addresses",
                               {"selfCrossPromo", "nativeAds", "iconLink", "gameLink2", "gameLink3", "moreApps"});
    s.promo.selfCrossPromo = readUrl(f, "selfCrossPromo");
    s.promo.nativeAds = readUrl(f, "nativeAds");
    s.promo.iconLink = readUrl(f, "iconLink");
    s.promo.gameLink2 = readUrl(f, "gameLink2");
    s.promo.gameLink3 = readUrl(f, "gameLink3");
    s.promo.moreApps = readUrl(f, "moreApps");
}

// The function-level try covers the nested ads and promo readers too. The handler adds no file
// name because `place` already carries it into the errors. A throw part way discards `s`, so a
// caller gets complete settings or none.
BuildSettings readSettings(const json& root, std::string_view file) try {
    const engine::JsonPlace place{std::string(file)};
    const engine::JsonFields f(root, place, "", "the build settings",
                               {"privacyPolicyUrl", "storeDetailsUrl", "packageName", "developerPageUrl", "ads",
                                "promo"});
    BuildSettings s;
    s.privacyPolicyUrl = readUrl(f, "privacyPolicyUrl");
    // Passes false to refuse a query or fragment: the menu appends its own "?id=" to this address.
    s.storeDetailsUrl = readUrl(f, "storeDetailsUrl", false);
    s.packageName = f.string("packageName", engine::JsonTextRules{.allowEmpty = false, .maxLength = kMaxPackageNameLength});
    if (!validPackageName(s.packageName))
        f.fail("packageName", "must be names of letters, digits and '_' joined by '.', each starting with a letter, got " +
                                  engine::shownJson(s.packageName));
    s.developerPageUrl = readUrl(f, "developerPageUrl");
    readAds(f, s);
    readPromo(f, s);
    return s;
} catch (const engine::JsonFieldError& e) {
    throw DataError(e.what());
}

// Puts `over` onto `base`: objects merge key by key, anything else replaces. A key `base` lacks is added, so the
// check that follows refuses it by name as it would in the built-in file.
void mergeOver(json& base, const json& over, const std::string& prefix, std::string_view file) {
    for (const auto& [key, value] : over.items()) {
        auto it = base.find(key);
        // Arrays and plain values are replaced whole, so an override list of two ids leaves none
        // of a longer built-in list behind. A null does not delete a key: it replaces a plain
        // value, for the later check to judge.
        if (it == base.end() || !it->is_object()) {
            base[key] = value;
        } else if (!value.is_object()) {
            // The type alone: the value may be an account id.
            throw DataError(std::string(file) + ": " + prefix + key + " must be a JSON object of its keys, got " +
                            (value.is_array() ? "an " : "a ") + value.type_name());
        } else {
            // The prefix grows with each level, so a key inside "ads" is reported as "ads." plus
            // its name. Sibling keys the override leaves out keep their built-in values. The depth
            // limit in parseFile bounds this recursion.
            mergeOver(*it, value, prefix + key + ".", file);
        }
    }
}

} // namespace

std::vector<StoreOfferDef> parseStore(std::string_view text, std::string_view file) try {
    const json root = parseFile(text, file);
    engine::JsonPlace place{std::string(file)};
    const engine::JsonFields top(root, place, "", "a coin store", {"offers"});
    const json& offers = top.array("offers", false, kMaxStoreOffers);
    if (offers.empty()) top.fail("offers", "must hold at least one offer");
    std::vector<StoreOfferDef> out;
    for (std::size_t i = 0; i < offers.size(); ++i) {
        // Set before the entry's reader is built, so that an error in it names the offer. Offers
        // count from 0: the first is "offer 0".
        place.setEntry("offer " + std::to_string(i));
        const engine::JsonFields f(offers[i], place, "", "an offer", {"videos", "coins"});
        StoreOfferDef offer;
        // The range is enforced before the cast, so narrowing to int cannot lose anything here or
        // for the coins.
        offer.videos = static_cast<int>(f.integer("videos", 1, kMaxOfferVideos));
        offer.coins = static_cast<int>(f.integer("coins", 1, kMaxOfferCoins));
        out.push_back(offer);
    }
    return out;
} catch (const engine::JsonFieldError& e) {
    throw DataError(e.what());
}

BuildSettings parseSettings(std::string_view text, std::string_view file) {
    return readSettings(parseFile(text, file), file);
}

BuildSettings parseSettingsWithOverride(std::string_view text, std::string_view file, std::string_view overrideText,
                                        std::string_view overrideFile) {
    json merged = parseFile(text, file);
    // Called for its checks alone; the returned settings are dropped. It must run before the
    // merge, which would hide a built-in mistake under an override value.
    readSettings(merged, file);
    const json over = parseFile(overrideText, overrideFile);
    // mergeOver walks keys, and items() on an array would yield its indexes as keys "0", "1" and
    // so on, so anything but an object is stopped here.
    if (!over.is_object())
        throw DataError(std::string(overrideFile) + ": must be a JSON object of settings, got " + engine::shownJson(over));
    mergeOver(merged, over, "", overrideFile);
    return readSettings(merged, overrideFile);
}

} // namespace content
