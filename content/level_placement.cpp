/*
 * Refuses a level whose pieces are placed or linked so that play could not finish it or would
 * report progress at the wrong moment. checkPlacement makes a short-lived PlacementCheck, whose
 * run takes the triggers, the enemies, the props and then the arrow and route. Its rules read the
 * level without changing it and call fail on the JSON place with the path of the field at fault.
 * As fail throws, the first fault ends the check, and later steps may rely on earlier ones having
 * passed. insideVolume is the geometry behind the rules for volumes that fail the level.
 */
#include "content/level_placement.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace content {

namespace {

std::string indexed(std::string_view list, std::size_t i) { return std::string(list) + "[" + std::to_string(i) + "]"; }
std::string inQuotes(std::string_view s) { return "\"" + std::string(s) + "\""; }

bool failsTheLevel(TriggerKind k) { return k == TriggerKind::Fail || k == TriggerKind::Fall; }

// The objective that links `id` first, or -1.
int linkingObjective(const LevelDef& level, std::string_view id) {
    // Objectives are taken in order, so an id linked by objectives 1 and 3 gives 1. Callers read
    // the number as the moment the thing appears, and -1 as linked by none.
    for (std::size_t o = 0; o < level.objectives.size(); ++o)
        for (const auto& l : level.objectives[o].objects)
            if (l.ref == id) return static_cast<int>(o);
    return -1;
}

class PlacementCheck {
public:
    PlacementCheck(const LevelDef& level, const engine::JsonPlace& place) : level_(level), place_(place) {}

    void run() {
        triggers();
        enemies();
        props();
        guidance();
    }

private:
    void enemies() {
        bool runnerSeen = false;
        for (std::size_t i = 0; i < level_.enemies.size(); ++i) {
            const EnemyDef& e = level_.enemies[i];
            const std::string at = indexed("enemies", i) + ".";
            if (e.isEatAtEnd && !e.deathReplacement.empty())
                place_.fail(at + "deathReplacement", "swaps the body that isEatAtEnd keeps to be eaten");
            // The pounce's blow does not ask who it lands on.
            if ((e.tag == "Pet" || e.tag == kParkTag) && e.markable)
                place_.fail(at + "markable", "must be false for a " + inQuotes(e.tag) +
                                                 " enemy: the pounce on a marked one kills it");
            if (e.tag == "Pet" && e.hostile)
                place_.fail(at + "hostile", "is true for a pet, which the animal can never fight back");
            if (e.follow && e.hostile)
                place_.fail(at + "follow", "is true for a hostile enemy, which chases the animal instead");
            // The other half of this pairing is checked in parking(): there a spot must name an
            // enemy tagged park, here such an enemy must have a spot that names it.
            if (e.tag == kParkTag && !parkingFor(e.id))
                place_.fail(at + "tag", "is \"park\", which only a parking spot reads, and no parking trigger of "
                                        "this level names " + inQuotes(e.id));
            // The flag is set after the test, so the first runner passes. With the tag on enemies
            // 0 and 4, the fault is reported at enemies[4].tag.
            if (e.tag == kRunnerTag) {
                if (runnerSeen)
                    place_.fail(at + "tag", "is \"Enemy\" a second time: the arrow and the scripted runs follow the "
                                            "first one found only");
                runnerSeen = true;
            }
            if (e.isEatAtEnd) eatenBody(e, at);
        }
    }

    // Eating reports progress for whichever objective is current, so a body left to eat must come just as
    // the objective that eats it begins: the only target of a Kill objective that the next one follows.
    void eatenBody(const EnemyDef& e, const std::string& at) {
        const auto& objectives = level_.objectives;
        // Written as o + 1 < size() because size() - 1 would wrap round to a huge number for a
        // level with no objectives. The last objective is left out, as nothing follows it that
        // could eat the body.
        for (std::size_t o = 0; o + 1 < objectives.size(); ++o) {
            const ObjectiveDef& kill = objectives[o];
            if (kill.type != level::ObjectiveTypes::Kill || kill.objects.size() != 1 || kill.objects[0].ref != e.id)
                continue;
            const auto& next = objectives[o + 1].objects;
            // For a Kill of only "deer" followed by an objective that links "deer", the search
            // ends here and the enemy passes. A Kill of "deer" and "boar" was skipped above, since
            // the deer could fall while the boar is still to be killed.
            if (std::any_of(next.begin(), next.end(), [&](const LinkDef& l) { return l.ref == e.id; })) return;
        }
        place_.fail(at + "isEatAtEnd",
                    "leaves a body whose eating reports progress, so " + inQuotes(e.id) +
                        " must be the only target of a Kill objective whose next objective links it to be eaten");
    }

    const TriggerDef* parkingFor(std::string_view id) const {
        for (const auto& t : level_.triggers)
            if (t.kind == TriggerKind::Parking && t.parked == id) return &t;
        return nullptr;
    }

    bool someoneCarries(std::string_view tag) const {
        if (tag == kPlayerTag) return true;
        return std::any_of(level_.enemies.begin(), level_.enemies.end(), [&](const EnemyDef& e) { return e.tag == tag; });
    }

    void triggers() {
        for (std::size_t i = 0; i < level_.triggers.size(); ++i) {
            const TriggerDef& t = level_.triggers[i];
            const std::string at = indexed("triggers", i);
            if (t.kind == TriggerKind::Progress && !someoneCarries(t.tagGame))
                place_.fail(at + ".tagGame", "is " + inQuotes(t.tagGame) +
                                                 ", which nothing in this level carries (the animal is \"Player\"; "
                                                 "an enemy carries its tag)");
            if (t.kind == TriggerKind::Parking) parking(t, at);
            if (failsTheLevel(t.kind)) failVolume(t, at);
        }
    }

    void parking(const TriggerDef& t, const std::string& at) {
        const EnemyDef* parked = level_.enemy(t.parked);
        // fail does not return, so parked is known to be set after this test.
        if (!parked || parked->tag != kParkTag)
            place_.fail(at + ".parked", "names " + inQuotes(t.parked) + ", which is no enemy of this level tagged \"park\"");
        // The one brought there must be about while the spot waits for it.
        const int spot = linkingObjective(level_, t.id);
        const int own = linkingObjective(level_, parked->id);
        // An enemy that no objective links (-1) is accepted. Otherwise both must come with the
        // same objective: a spot first linked by objectives[2] refuses an enemy first linked by
        // objectives[1].
        if (own != -1 && own != spot)
            place_.fail(at + ".parked", "names " + inQuotes(t.parked) + ", which appears with objectives[" +
                                            std::to_string(own) + "], not with its parking spot's objectives[" +
                                            std::to_string(spot) + "]");
    }

    void failVolume(const TriggerDef& t, const std::string& at) {
        const std::string volume = "puts this " + std::string(triggerKindName(t.kind)) + " volume over ";
        if (insideVolume(t, level_.spawn.position))
            place_.fail(at + ".position", volume + "the spawn point, so the level fails as it starts");
        const auto refuse = [&](const std::string& thing) {
            place_.fail(at + ".position", volume + thing + ", which the player could reach only by failing");
        };
        // Each thing is tested by its position alone, not by its size. Fail and fall volumes may
        // overlap one another, so only triggers of other kinds are tested.
        for (const auto& other : level_.triggers)
            if (&other != &t && !failsTheLevel(other.kind) && insideVolume(t, other.pose.position))
                refuse("trigger " + inQuotes(other.id));
        // An enemy that no objective links may stand in the volume; props and coins below get no
        // such exception.
        for (const auto& e : level_.enemies)
            if (level_.isLinked(e.id) && insideVolume(t, e.pose.position)) refuse("enemy " + inQuotes(e.id));
        for (const auto& p : level_.props)
            if (insideVolume(t, p.pose.position)) refuse("prop " + inQuotes(p.id));
        for (std::size_t c = 0; c < level_.coins.size(); ++c)
            if (insideVolume(t, level_.coins[c])) refuse(indexed("coins", c));
    }

    void props() {
        std::size_t breakables = 0;
        for (std::size_t i = 0; i < level_.props.size(); ++i) {
            const PropDef& p = level_.props[i];
            if (p.kind == PropKind::Breakable) ++breakables;
            if (p.kind == PropKind::EatSpot && !level_.isLinked(p.id))
                place_.fail(indexed("props", i) + ".id",
                            inQuotes(p.id) + " is an eating spot that no objective links: eating there would report "
                                           "progress for whichever objective is current");
        }
        // Every broken prop adds its points, and outside free mode a total above the threshold reports progress.
        const long long points = static_cast<long long>(breakables) * kPropPoints;
        // The two branches mirror each other round a strict threshold: a total exactly equal to it
        // is too little for a points level and still allowed in the others.
        if (level_.counter == level::PointsBar::PointsCounter) {
            if (points <= kPointsForProgress)
                place_.fail("props", "hold " + std::to_string(breakables) + " breakable props, worth " +
                                         std::to_string(points) + " points, but a points level is met only above " +
                                         std::to_string(kPointsForProgress));
        } else if (points > kPointsForProgress) {
            place_.fail("props", "hold " + std::to_string(breakables) + " breakable props, worth " +
                                     std::to_string(points) + " points: above " + std::to_string(kPointsForProgress) +
                                     " they report progress in a level that does not count points");
        }
    }

    void guidance() {
        if (level_.arrow) {
            const auto runner = std::find_if(level_.enemies.begin(), level_.enemies.end(),
                                             [](const EnemyDef& e) { return e.tag == kRunnerTag; });
            if (runner == level_.enemies.end())
                place_.fail("arrow", "is set, but no enemy of this level is tagged \"Enemy\" (the arrow points at it)");
            // The runner exists here, as fail threw otherwise. Both 0 and -1 pass; only a runner
            // first linked by a later objective is refused, because it would not be there when the
            // arrow looks for it.
            const int o = linkingObjective(level_, runner->id);
            if (o > 0)
                place_.fail("arrow", "points at " + inQuotes(runner->id) + ", which appears only with objectives[" +
                                         std::to_string(o) + "]: the arrow picks its target as play starts");
        }
        // An empty route skips the check, and a route whose trigger is not found passes here too:
        // this rule refuses only a route that ends in a fail or fall volume.
        if (!level_.route.empty())
            if (const TriggerDef* t = level_.trigger(level_.route); t && failsTheLevel(t->kind))
                place_.fail("route", "leads to " + inQuotes(t->id) + ", a " + std::string(triggerKindName(t->kind)) +
                                         " volume");
    }

    const LevelDef& level_;
    const engine::JsonPlace& place_;
};

} // namespace

bool insideVolume(const TriggerDef& t, const engine::Vec3& point) {
    // Moves the point into the box's own frame by undoing first its position and then its yaw.
    // With size x 4 and z 6, a point 2.5 along world x is outside an unturned box (2.5 > 2) but
    // inside one turned a quarter, where it lies 2.5 along z (2.5 <= 3).
    const engine::Vec3 local = glm::inverse(engine::angleAxis(t.pose.yaw, engine::kUp)) * (point - t.pose.position);
    // Edges count as inside, and height is measured from the base with 0.5 allowed below it: for
    // size y 3, heights from -0.5 to 3 are inside.
    return std::abs(local.x) <= t.size.x / 2.0f && std::abs(local.z) <= t.size.z / 2.0f && local.y >= -0.5f &&
           local.y <= t.size.y;
}

void checkPlacement(const LevelDef& level, const engine::JsonPlace& place) { PlacementCheck(level, place).run(); }

} // namespace content
