/*
 * Turns the roster's JSON text into checked AnimalDef records and then into the entries the
 * selection screen shows. parseRoster walks the animals in file order and hands each to
 * readAnimal, which stops at the first bad value, so a caller gets a whole roster or an exception.
 * One JsonPlace travels through the parse to say where a mistake sits. playerProperties runs on
 * the finished records and checks nothing itself.
 */
#include "content/roster_data.h"

#include "content/level_data.h"

#include "engine/json_guard.h"
#include "engine/json_reader.h"

#include <algorithm>

namespace content {

using nlohmann::json;

namespace {

constexpr std::size_t kMaxNameLength = 40;
constexpr std::size_t kMaxDescriptionLength = 400;
constexpr int kMaxPrice = 10'000'000;
constexpr int kMaxVideos = 100;

using menus::PlayerAbility;
// Used in both directions: readAnimal looks abilities up by name and playerAbilityName goes back.
// An ability without a row here is refused in the data.
constexpr auto kAbilityNames = engine::enumNames<PlayerAbility>({
    {PlayerAbility::FireRing, "FireRing"},
    {PlayerAbility::SnowRing, "SnowRing"},
    {PlayerAbility::FireBall, "FireBall"},
    {PlayerAbility::StoneTrando, "StoneTrando"},
    {PlayerAbility::Venom, "Venom"},
});

std::string indexed(std::string_view list, std::size_t i) { return std::string(list) + "[" + std::to_string(i) + "]"; }

AnimalDef readAnimal(const json& node, engine::JsonPlace& place) {
    const engine::JsonFields f(node, place, "", "an animal",
                               {"name", "description", "price", "videos", "stats", "abilities"});
    AnimalDef a;
    a.name = f.string("name", engine::JsonTextRules{.allowEmpty = false, .maxLength = kMaxNameLength});
    a.description = f.string("description", engine::JsonTextRules{.allowEmpty = false, .maxLength = kMaxDescriptionLength});
    // The cast loses nothing, as the upper bound fits an int.
    a.price = static_cast<int>(f.integer("price", 0, kMaxPrice));
    a.videos = static_cast<int>(f.integer("videos", 0, kMaxVideos));

    const json& stats = f.array("stats", false, kRosterStatCount);
    // Exactly four values get past this check; a list of three fails here, before any stat is
    // stored.
    if (stats.size() != static_cast<std::size_t>(kRosterStatCount))
        f.fail("stats", "must hold " + std::to_string(kRosterStatCount) +
                            " values (speed, strength, stamina, attack), got " + std::to_string(stats.size()));
    for (std::size_t i = 0; i < stats.size(); ++i) {
        const json& v = stats[i];
        // The type test comes first, so 50.0 or "50" is refused rather than converted. The range
        // is tested as long long, before the narrowing to int below.
        if (!v.is_number_integer() || v.get<long long>() < 0 || v.get<long long>() > 100)
            place.fail(indexed("stats", i), "must be an integer from 0 to 100, got " + engine::shownJson(v));
        a.stats.push_back(static_cast<int>(v.get<long long>()));
    }

    const json& abilities = f.array("abilities", true, kAbilityNames.size());
    for (std::size_t i = 0; i < abilities.size(); ++i) {
        const json& v = abilities[i];
        // get<std::string>() throws the JSON library's own exception on a non-string, so a value
        // such as 7 becomes nullopt and gets the same message as an unknown name.
        const auto ability = v.is_string() ? kAbilityNames.find(v.get<std::string>()) : std::nullopt;
        if (!ability)
            place.fail(indexed("abilities", i),
                       "must be one of " + engine::quotedList(kAbilityNames.names().data(), kAbilityNames.size()) +
                           ", got " + engine::shownJson(v));
        // With ["Venom", "Venom"] the second entry fails, reported as abilities[1].
        if (std::find(a.abilities.begin(), a.abilities.end(), *ability) != a.abilities.end())
            place.fail(indexed("abilities", i), "names " + engine::shownJson(v) + " a second time");
        a.abilities.push_back(*ability);
    }
    return a;
}

} // namespace

std::vector<AnimalDef> parseRoster(std::string_view text, std::string_view file) try {
    json root;
    try {
        root = engine::parseJsonGuarded(text, kMaxDataFileBytes, kMaxDataDepth);
    } catch (const engine::JsonError& e) {
        throw DataError(std::string(file) + ": " + e.what());
    }
    engine::JsonPlace place{std::string(file)};
    const engine::JsonFields top(root, place, "", "a roster", {"animals"});
    const json& animals = top.array("animals", false, kMaxRosterSize);
    if (animals.size() < static_cast<std::size_t>(kMinRosterSize))
        top.fail("animals", "must list at least " + std::to_string(kMinRosterSize) + " animals, got " +
                                std::to_string(animals.size()));
    std::vector<AnimalDef> out;
    for (std::size_t i = 0; i < animals.size(); ++i) {
        // Must precede readAnimal, whose errors are reported through this place. The number counts
        // from 0, matching the carousel order.
        place.setEntry("animal " + std::to_string(i));
        out.push_back(readAnimal(animals[i], place));
    }
    return out;
} catch (const engine::JsonFieldError& e) {
    throw DataError(e.what());
}

// Keeps the roster's order and size, so entry i describes animal i. The video count goes into
// Count.
std::vector<menus::PlayerProperties> playerProperties(const std::vector<AnimalDef>& roster) {
    std::vector<menus::PlayerProperties> out;
    out.reserve(roster.size());
    for (const AnimalDef& a : roster) {
        menus::PlayerProperties p;
        p.PlayerName = a.name;
        p.PlayerDescription = a.description;
        p.Price = a.price;
        p.Count = a.videos;
        p.SpecificationValue = a.stats;
        p.Abilities = a.abilities;
        out.push_back(std::move(p));
    }
    return out;
}

std::string_view playerAbilityName(menus::PlayerAbility a) { return kAbilityNames.name(a); }

} // namespace content
