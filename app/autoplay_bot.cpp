#include "app/autoplay_bot.h"

#include "engine/effects.h"
#include "engine/engine.h"
#include "engine/input.h"
#include "engine/render_model.h"
#include "engine/scene.h"
#include "engine/ui.h"
#include "level/level_guidance.h"
#include "level/level_manager.h"
#include "platform/props/markers.h"
#include "platform/props/mesh_fragmenter.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

namespace app {

using engine::GameObject;
using engine::Vec3;

namespace {

// What a player would do, in simulated seconds and world units.
constexpr double kAskEvery = 0.6;         // target-button presses while something is ahead
constexpr float kAskWithin = 24.0f;       // the animal's view reaches 30; ask a little closer
constexpr float kFacingCos = 0.7f;        // the animal's view is 120 degrees wide; ask well inside it
constexpr float kComeRoundBy = 9.0f;      // how far to the camera's side of a target to go first
constexpr int kAsksBeforeBiting = 3;      // presses near a thing without a marker: it cannot be marked
constexpr int kFailsToLearn = 2;          // things of one look that could not be marked: none of that look can
constexpr float kBiteReach = 1.5f;        // from the animal's middle to the far side of the bite, less a margin
constexpr float kTooClose = 0.8f;         // on top of a thing the animal cannot face it
constexpr float kSlowWithin = 5.0f;       // closing in on a thing, the input eases off from here
constexpr float kCreep = 0.2f;            // the least input, still enough to turn
constexpr double kBiteEvery = 0.7;
constexpr int kBitesPerThing = 4;         // bites on a thing that show no change
constexpr double kIgnoreFor = 25.0;       // a thing given up on
constexpr double kForgetAfter = 30.0;     // a thing not seen for this long is not chased
constexpr float kEngageWithin = 22.0f;    // a seen thing this close comes before the guides
constexpr float kRouteLookAhead = 4.0f;
constexpr float kArrowLead = 10.0f;
constexpr float kReachedRadius = 3.5f;    // a guide's point this close has been reached
constexpr double kReachedFor = 12.0;      // and is not followed again for this long
constexpr double kWaitOnTheSpot = 6.0;    // a body becomes a place to eat 5 s after its death
constexpr float kOnTheSpot = 0.8f;        // the end of the route line is reached closer
constexpr float kArrived = 1.5f;
constexpr double kContextHold = 2.6;      // the eat, drink and lie-down actions run 2 s
constexpr double kContextEvery = 3.0;
constexpr double kRescanThings = 2.0;
constexpr float kRunWhenSlowerThan = 6.5f; // trot is 4.5, run 9
constexpr float kRunStaminaAtLeast = 0.6f;
constexpr double kRunPressEvery = 1.5;
constexpr double kStuckAfter = 1.2;       // told to move and not moving
constexpr float kStuckMoved = 0.6f;
constexpr double kSidestepFor = 0.8;
constexpr float kExploreRadius = 45.0f;
constexpr double kExploreFor = 10.0;

// The buttons that close the statement (or a mid-level dialog) and a tutorial page.
constexpr std::string_view kStatementClose = "DisableObjectivePanel";
constexpr std::string_view kTutorialClose = "ButtonClicked";
// Context controls shown by the action zones, with the virtual button each presses.
constexpr std::string_view kContextButtons[] = {"EatButton", "DrinkWater", "LieDown"};

Vec3 flat(Vec3 v) {
    v.y = 0.0f;
    return v;
}

float flatDistance(const Vec3& a, const Vec3& b) { return glm::length(flat(a - b)); }

// Within the main camera's view volume: on screen for a player.
bool onScreen(const engine::Renderer& r, const engine::Camera& camera) {
    return r.isActiveAndEnabled() && camera.sees(r.bounds());
}

// The health bar floating over the creature `part` belongs to (its marker, its body); empty once it is dead.
const engine::Image* healthBarOf(const GameObject& part) {
    for (const engine::Transform* t = &part.transform(); t; t = t->parent())
        for (std::size_t i = 0; i < t->childCount(); ++i) {
            const GameObject& child = t->child(i).gameObject();
            if (child.name() == "HealthBar")
                if (const auto* bar = child.getComponent<engine::Image>()) return bar;
        }
    return nullptr;
}

// What a renderer draws: the look a player recognises things by.
bool isArrow(const GameObject& o) {
    return o.getComponent<level::ArrowPointer>() || o.getComponent<level::ArrowThiefPointer>();
}

std::string meshOf(const engine::Renderer& r) {
    if (const auto* m = dynamic_cast<const engine::SkinnedMeshRenderer*>(&r)) return m->mesh;
    if (const auto* m = dynamic_cast<const engine::MeshRenderer*>(&r)) return m->mesh;
    return {};
}

} // namespace

// --- Screen -------------------------------------------------------------------------------------------------

void Screen::rescan() {
    byName_.clear();
    for (engine::Scene* scene : engine_.scenes().loadedScenes())
        for (const auto& o : scene->objects())
            if (!o->destroyed()) byName_[o->name()].emplace_back(*o);
}

const std::vector<engine::Ref<GameObject>>& Screen::all(std::string_view name) const {
    static const std::vector<engine::Ref<GameObject>> none;
    const auto it = byName_.find(name);
    return it == byName_.end() ? none : it->second;
}

GameObject* Screen::shown(std::string_view name) const {
    for (const auto& ref : all(name))
        if (GameObject* o = ref.get(); o && o->activeInHierarchy() && !o->destroyed()) return o;
    return nullptr;
}

std::string Screen::text(std::string_view name) const {
    for (const auto& ref : all(name))
        if (GameObject* o = ref.get())
            if (auto* t = o->getComponent<engine::Text>()) return t->text;
    return {};
}

bool Screen::clickable(const GameObject& o) {
    if (!o.activeInHierarchy() || o.destroyed()) return false;
    for (auto* b : o.getComponents<engine::Button>())
        if (b->isInteractable()) return true;
    return false;
}

bool Screen::click(GameObject& o) {
    if (!o.activeInHierarchy() || o.destroyed()) return false;
    // As engine::clickByName does for the driver: the first button that takes touches now.
    for (auto* b : o.getComponents<engine::Button>())
        if (b->isInteractable()) return b->click();
    return false;
}

bool Screen::click(std::string_view name) const {
    for (const auto& ref : all(name))
        if (GameObject* o = ref.get(); o && clickable(*o)) return click(*o);
    return false;
}

namespace {
bool isWithin(const GameObject& o, const GameObject& under) {
    for (const engine::Transform* t = &o.transform(); t; t = t->parent())
        if (&t->gameObject() == &under) return true;
    return false;
}
} // namespace

GameObject* Screen::shownIn(const GameObject& under, std::string_view name) const {
    for (const auto& ref : all(name))
        if (GameObject* o = ref.get(); o && o->activeInHierarchy() && !o->destroyed() && isWithin(*o, under)) return o;
    return nullptr;
}

bool Screen::clickIn(const GameObject& under, std::string_view name) const {
    for (const auto& ref : all(name))
        if (GameObject* o = ref.get(); o && clickable(*o) && isWithin(*o, under)) return click(*o);
    return false;
}

// --- Bot ----------------------------------------------------------------------------------------------------

Bot::Bot(engine::Engine& engine, Screen& screen, std::uint64_t seed, bool verbose)
    : engine_(engine), screen_(screen), random_(seed), verbose_(verbose) {}

std::string Bot::doing() const { return fmt::format("{} at ({:.0f}, {:.0f})", doing_, at_.x, at_.z); }

double Bot::now() const { return engine_.time().realtimeSinceStartup(); }

void Bot::sceneStarted() {
    player_.reset();
    things_.clear();
    thingsAt_ = -1e9;
    memory_.clear();
    started_ = false;
    holdUntil_ = sidestepUntil_ = exploreUntil_ = -1e9;
    nextAsk_ = nextRunPress_ = nextBite_ = nextContext_ = 0;
    input_ = engine::Vec2{0.0f};
    doing_ = "waiting for the statement";
    stop();
}

void Bot::beforeFrame() {
    if (frames_++ % kThinkFrames != 0) return;
    const std::string before = doing_;
    think();
    // With --log-level debug the bot says what it turns to, for whoever studies a level it cannot win.
    if (verbose_ && doing_ != before)
        engine_.log().debug(fmt::format("autoplay: {} at t={:.1f}", doing(), now()));
}

void Bot::waitOut(std::string why) {
    stop();
    if (verbose_ && doing_ != why) engine_.log().debug(fmt::format("autoplay: {} at t={:.1f}", why, now()));
    doing_ = std::move(why);
}

void Bot::stop() {
    auto& input = engine_.service<engine::Input>();
    if (input_.x != 0.0f) input.setAxis("Horizontal", 0.0f);
    if (input_.y != 0.0f) input.setAxis("Vertical", 0.0f);
    input_ = engine::Vec2{0.0f};
}

void Bot::press(std::string_view control, std::string_view virtualButton) {
    // Tap the control on screen when it is there; the desktop key stands in for a hidden one.
    if (GameObject* o = screen_.shown(control); o && Screen::click(*o)) return;
    engine_.service<engine::Input>().pressButton(virtualButton);
}

Vec3 Bot::cameraForward() const {
    if (!camera_) return engine::kForward;
    const Vec3 f = flat(camera_->transform().forward());
    return glm::length(f) > 1e-4f ? glm::normalize(f) : engine::kForward;
}

engine::Vec2 axesToward(const Vec3& from, const Vec3& to, const Vec3& cameraForward) {
    Vec3 d = flat(to - from);
    const float length = glm::length(d);
    Vec3 f = flat(cameraForward);
    if (length < 0.3f || glm::length(f) < 1e-4f) return engine::Vec2{0.0f};
    d /= length;
    f = glm::normalize(f);
    // The animal turns its input by the camera's yaw: undo that turn.
    const Vec3 right = glm::cross(engine::kUp, f);
    return {glm::dot(d, right), glm::dot(d, f)};
}

void Bot::steer(const Vec3& goal, float strength) {
    const engine::Vec2 wanted = axesToward(at_, goal, cameraForward()) * strength;
    auto& input = engine_.service<engine::Input>();
    if (wanted.x != input_.x) input.setAxis("Horizontal", wanted.x);
    if (wanted.y != input_.y) input.setAxis("Vertical", wanted.y);
    input_ = wanted;
}

bool Bot::dismissPanels() {
    // A tutorial page waits for its close button while the game runs on.
    if (screen_.click(kTutorialClose)) {
        doing_ = "closed a tutorial page";
        return true;
    }
    // The statement waits with time frozen once typed; a mid-level dialog freezes time too.
    const bool frozen = engine_.time().timeScale() == 0.0f;
    if (!frozen && !screen_.shown("ObjectivePanelMain")) return false;
    if (!screen_.click(kStatementClose)) return false;
    doing_ = "closed the statement";
    started_ = true;
    home_ = player_ ? player_->transform().position() : Vec3{0.0f};
    return true;
}

bool Bot::inAttack() const {
    // The controls fade out and take no touches while the pounce runs; slow motion is on screen too.
    if (engine_.time().timeScale() < 0.99f) return true;
    GameObject* controls = screen_.shown("controlsCanvas");
    if (!controls) return true;
    return !engine::CanvasGroup::allowsInteraction(*controls) || engine::CanvasGroup::effectiveAlpha(*controls) < 0.5f;
}

bool Bot::takeContextButton() {
    if (now() < nextContext_) return false;
    for (auto name : kContextButtons)
        if (GameObject* o = screen_.shown(name); o && Screen::click(*o)) {
            doing_ = "pressed " + std::string(name);
            nextContext_ = now() + kContextEvery;
            holdUntil_ = now() + kContextHold;
            stop();
            return true;
        }
    return false;
}

bool Bot::unmarkable(const Memory& thing) const {
    // Learnt as a player learns it: things that look like this have never shown a marker.
    const auto failed = failedKinds_.find(thing.kind);
    return failed != failedKinds_.end() && failed->second >= kFailsToLearn && !markedKinds_.contains(thing.kind);
}

bool Bot::tapMarker() {
    if (!camera_) return false;
    GameObject* best = nullptr;
    float bestDistance = std::numeric_limits<float>::max();
    for (const auto& ref : screen_.all("ButtonSetTarget")) {
        GameObject* o = ref.get();
        if (!o || !Screen::clickable(*o)) continue;
        // Only a marker drawn on screen can be tapped, and one over a dead body is no use.
        const auto* marker = o->getComponent<platform::props::ScreenMarker>();
        const auto placement = marker ? marker->placement(*camera_) : std::nullopt;
        if (marker && (!placement || !placement->onScreen)) continue;
        if (const auto* bar = healthBarOf(*o); bar && bar->fillAmount() <= 0.0f) continue;
        const Vec3 at = marker ? marker->markedPoint() : o->transform().position();
        const float d = flatDistance(at, at_);
        if (d < bestDistance) {
            bestDistance = d;
            best = o;
        }
    }
    if (!best || !Screen::click(*best)) return false;
    for (const engine::Transform* t = best->transform().parent(); t; t = t->parent())
        if (auto* body = t->gameObject().getComponentInChildren<engine::SkinnedMeshRenderer>()) {
            markedKinds_.insert(body->mesh);
            break;
        }
    doing_ = "tapped a marker";
    stop();
    return true;
}

void Bot::refreshThings() {
    things_.clear();
    arrows_.clear();
    screenMarkers_.clear();
    mapMarkers_.clear();
    const GameObject* own = player_.get();
    for (engine::Scene* scene : engine_.scenes().loadedScenes())
        for (const auto& o : scene->objects()) {
            // Other levels' roots stay switched off; a marker below this one's shows later, on its own.
            if (o->destroyed() || !o->transform().root().gameObject().activeSelf()) continue;
            for (auto* m : o->getComponents<platform::props::ScreenMarker>()) screenMarkers_.emplace_back(*m);
            for (auto* m : o->getComponents<platform::props::MinimapMarker>()) mapMarkers_.emplace_back(*m);
            if (!o->activeInHierarchy()) continue;
            if (isArrow(*o)) arrows_.emplace_back(*o);
            // The animal's own body is not a thing to go for, nor the arrow that points the way, nor the
            // debris of a broken prop.
            bool notAThing = o->getComponent<platform::props::Fragment>() != nullptr;
            for (const engine::Transform* t = &o->transform(); t && !notAThing; t = t->parent())
                notAThing = &t->gameObject() == own || isArrow(t->gameObject());
            if (notAThing) continue;
            for (auto* r : o->getComponents<engine::Renderer>())
                if (!dynamic_cast<engine::LineRenderer*>(r)) things_.emplace_back(*r);
        }
    thingsAt_ = now();
}

void Bot::look() {
    if (now() - thingsAt_ > kRescanThings) refreshThings();
    if (!camera_) return;
    for (const auto& ref : things_) {
        engine::Renderer* r = ref.get();
        if (!r || !onScreen(*r, *camera_)) continue;
        auto& m = memory_[r->gameObject().seq()];
        if (!m.object) m.kind = meshOf(*r);
        m.object.reset(&r->gameObject());
        m.renderer.reset(r);
        const engine::Bounds box = r->bounds();
        m.at = box.center;
        m.halfWidth = std::min(box.extents.x, box.extents.z);
        m.seenAt = now();
        // A bite that lands shows: a tower cracks (it wears another material). Bites that show nothing stop.
        const void* look = r->sharedMaterial().get();
        if (look != m.look) {
            m.look = look;
            m.bites = 0;
        }
    }
}

Bot::Memory* Bot::pickThing(float within) {
    Memory* best = nullptr;
    float bestDistance = within;
    for (auto it = memory_.begin(); it != memory_.end();) {
        Memory& m = it->second;
        // Gone from view where it stood (a broken prop, a body taken away): forget it.
        if (!m.object || !m.object->activeInHierarchy() || !m.renderer || !m.renderer->isActiveAndEnabled()) {
            it = memory_.erase(it);
            continue;
        }
        ++it;
        if (now() < m.ignoreUntil || now() - m.seenAt > kForgetAfter) continue;
        // A body lying dead is no target.
        if (const auto* bar = healthBarOf(*m.object); bar && bar->fillAmount() <= 0.0f) continue;
        const float d = flatDistance(m.at, at_);
        if (d < bestDistance) {
            bestDistance = d;
            best = &m;
        }
    }
    return best;
}

void Bot::engage(Memory& thing) {
    const Vec3 f = cameraForward();
    const Vec3 to = flat(thing.at - at_);
    const float distance = glm::length(to);
    const bool onScreenNow = now() - thing.seenAt < kThinkFrames * 1.5 / 60.0;
    if (!onScreenNow && distance > thing.halfWidth + kBiteReach) {
        // Out of the camera's view: come round to the camera's side of it, so it ends up ahead of both.
        steer(thing.at - f * kComeRoundBy);
        doing_ = "coming round to a target";
        return;
    }
    // Markers are offered only for what the animal itself looks at.
    const Vec3 facing = flat(player_->transform().forward());
    const bool faces = distance > 1e-3f && glm::dot(glm::normalize(facing), to / distance) > kFacingCos;
    // The bite reaches a little beyond the mouth, which sits ahead of the animal's middle.
    const float reach = thing.halfWidth + kBiteReach;
    const bool biting = distance <= reach && (thing.asks >= kAsksBeforeBiting || unmarkable(thing));
    // Close in slowly, so the animal turns to it instead of circling it, and stand to bite.
    if (distance < kTooClose) steer(at_ - (distance > 1e-3f ? to / distance : f) * 3.0f, kCreep);
    else if (biting && faces) stop();
    else steer(thing.at, distance < kSlowWithin ? std::max(kCreep, faces ? distance / kSlowWithin : 0.0f) : 1.0f);
    if (biting) {
        // Within reach and never marked: a prop or a tower, or prey that is not a target. Bite it.
        if (faces && now() >= nextBite_) {
            press("RandomAttack", "RandomAttack");
            nextBite_ = now() + kBiteEvery;
            if (++thing.bites >= kBitesPerThing) thing.ignoreUntil = now() + kIgnoreFor;
        }
        doing_ = "biting something";
        return;
    }
    doing_ = "stalking a target";
    if (faces && distance < kAskWithin && now() >= nextAsk_) {
        press("DynamicPlayer", "DynamicPlayer");
        nextAsk_ = now() + kAskEvery;
        if (++thing.asks == kAsksBeforeBiting) ++failedKinds_[thing.kind];
    }
}

bool Bot::reached(const Vec3& point) const {
    for (const auto& [at, until] : reached_)
        if (now() < until && flatDistance(at, point) < kReachedRadius) return true;
    return false;
}

bool Bot::goToGuide(const Vec3& point, const char* what, float arrived) {
    // A guide that still points where the bot already stood leads nowhere new (its target is done).
    if (flatDistance(point, at_) < arrived) {
        reached_.emplace_back(point, now() + kReachedFor);
        return false;
    }
    steer(point);
    doing_ = what;
    return true;
}

bool Bot::followGuides() {
    std::erase_if(reached_, [&](const auto& r) { return now() >= r.second; });
    // The route line on the minimap leads to the current target.
    if (auto manager = level::LevelManger::Instance(); manager && manager->line) {
        const engine::LineRenderer& line = *manager->line;
        const auto& points = line.positions();
        if (line.isActiveAndEnabled() && points.size() >= 2 && !reached(points.back())) {
            std::size_t nearest = 0;
            for (std::size_t i = 1; i < points.size(); ++i)
                if (flatDistance(points[i], at_) < flatDistance(points[nearest], at_)) nearest = i;
            std::size_t next = nearest;
            while (next + 1 < points.size() && flatDistance(points[next], at_) < kRouteLookAhead) ++next;
            // The route ends on the spot itself (a volume to step into, a body to eat): walk onto it, and
            // wait there a moment for what the spot offers before looking elsewhere.
            if (next + 1 < points.size()) {
                if (goToGuide(points[next], "following the route line", kReachedRadius)) return true;
            } else if (flatDistance(points.back(), at_) >= kOnTheSpot) {
                steer(points.back(), std::min(1.0f, std::max(kCreep, flatDistance(points.back(), at_) / kSlowWithin)));
                doing_ = "following the route line";
                return true;
            } else {
                reached_.emplace_back(points.back(), now() + kReachedFor);
                holdUntil_ = now() + kWaitOnTheSpot;
                stop();
                doing_ = "waiting at the end of the route line";
                return true;
            }
        }
    }
    // The arrow over the animal turns to the level's target.
    for (const auto& ref : arrows_) {
        GameObject* arrow = ref.get();
        if (!arrow || !arrow->activeInHierarchy()) continue;
        const Vec3 way = flat(arrow->transform().forward());
        if (glm::length(way) < 0.5f) continue;
        steer(at_ + glm::normalize(way) * kArrowLead);
        doing_ = "following the arrow";
        return true;
    }
    // Markers on screen (or pinned to its edge) and on the minimap point at what matters.
    std::optional<Vec3> best;
    float bestDistance = std::numeric_limits<float>::max();
    auto consider = [&](const Vec3& p) {
        const float d = flatDistance(p, at_);
        if (d < bestDistance && !reached(p)) {
            bestDistance = d;
            best = p;
        }
    };
    for (const auto& ref : screenMarkers_)
        if (const auto* m = ref.get(); m && camera_ && m->placement(*camera_)) consider(m->markedPoint());
    for (const auto& ref : mapMarkers_)
        if (const auto* m = ref.get(); m && m->isShown()) {
            const auto p = m->mapPosition();
            consider(Vec3{p.x, 0.0f, p.y});
        }
    return best && goToGuide(*best, "heading for a marker", kReachedRadius);
}

void Bot::explore() {
    if (now() >= exploreUntil_ || flatDistance(exploreGoal_, at_) < kArrived * 2) {
        const float angle = random_.range(0.0f, 6.2831853f);
        const float radius = random_.range(kExploreRadius * 0.3f, kExploreRadius);
        exploreGoal_ = home_ + Vec3{std::sin(angle) * radius, 0.0f, std::cos(angle) * radius};
        exploreUntil_ = now() + kExploreFor;
    }
    steer(exploreGoal_);
    doing_ = "looking around";
}

void Bot::keepRunning() {
    if (now() < nextRunPress_ || glm::length(input_) < 0.5f) return;
    GameObject* bar = screen_.shown("staminaBar");
    auto* fill = bar ? bar->getComponent<engine::Image>() : nullptr;
    if (!fill || fill->fillAmount() < kRunStaminaAtLeast) return;
    if (speed_ < kRunWhenSlowerThan) {
        press("runbutton", "Run");
        nextRunPress_ = now() + kRunPressEvery;
    }
}

bool Bot::unstick() {
    if (now() < sidestepUntil_) {
        steer(at_ + sidestep_);
        doing_ = "getting round something";
        return true;
    }
    if (glm::length(input_) < 0.5f || flatDistance(at_, watchFrom_) > kStuckMoved) {
        watchFrom_ = at_;
        watchSince_ = now();
        return false;
    }
    if (now() - watchSince_ < kStuckAfter) return false;
    // Told to move and standing still: something is in the way. Jump and step aside.
    press("Jump", "Jump");
    const Vec3 f = cameraForward();
    const Vec3 right = glm::cross(engine::kUp, f);
    const Vec3 heading = glm::length(input_) > 0.0f ? glm::normalize(right * input_.x + f * input_.y) : f;
    const Vec3 side = glm::cross(engine::kUp, heading) * (random_.value() < 0.5f ? 1.0f : -1.0f);
    sidestep_ = (side - heading * 0.5f) * 4.0f;
    sidestepUntil_ = now() + kSidestepFor;
    watchFrom_ = at_;
    watchSince_ = now();
    return true;
}

void Bot::think() {
    if (!player_) player_.reset(engine_.findWithTag("Player"));
    if (dismissPanels()) {
        stop();
        return;
    }
    GameObject* player = player_.get();
    if (!player || !player->activeInHierarchy() || !started_) {
        stop();
        return;
    }
    camera_ = engine::Camera::main();
    const double t = now();
    at_ = player->transform().position();
    if (t > lastAt_time_) speed_ = flatDistance(at_, lastAt_) / (t - lastAt_time_);
    lastAt_ = at_;
    lastAt_time_ = t;

    if (inAttack()) {
        stop();
        doing_ = "pouncing";
        return;
    }
    if (takeContextButton()) return;
    if (t < holdUntil_) return;
    if (tapMarker()) return;
    look();
    if (unstick()) return;
    if (Memory* near = pickThing(kEngageWithin)) engage(*near);
    else if (!followGuides()) {
        if (Memory* far = pickThing(std::numeric_limits<float>::max())) engage(*far);
        else explore();
    }
    keepRunning();
}

} // namespace app
