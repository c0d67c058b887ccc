// The world of the gameplay scene: the three environments, the forty level roots and the free-mode world,
// all from the level data. Everything a level needs is pre-placed under its root and switched on with it;
// objects that an objective links start switched off and appear when their objective becomes current.
#include "content/gameplay_parts.h"

#include "engine/physics.h"
#include "engine/render_model.h"
#include "engine/animator.h"
#include "engine/effects.h"
#include "engine/ui.h"
#include "level/animal_action_zone.h"
#include "level/attack_triggers.h"
#include "level/level_guidance.h"
#include "level/level_intro.h"
#include "level/objective_handler.h"
#include "level/objective_triggers.h"
#include "level/scene_components.h"
#include "level/scene_motion.h"
#include "level/tower_option.h"
#include "level/trigger_object.h"
#include "platform/nav/nav_agent.h"
#include "platform/npc/enemy_ai.h"
#include "platform/props/markers.h"
#include "platform/props/mesh_fragmenter.h"

#include <map>

namespace content::gameplay {

namespace {

constexpr float kCoinRadius = 0.6f;
constexpr engine::Vec3 kTowerSize{3.0f, 8.0f, 3.0f};
constexpr engine::Vec3 kPropSize{1.2f, 1.2f, 1.2f};
constexpr engine::Vec3 kEatSpotSize{3.0f, 3.0f, 3.0f};
constexpr float kArrowHeight = 3.2f;
constexpr float kIntroCameraDepth = 1.0f; // drawn after (over) the follow camera

std::string levelRootName(int number) { return "Level" + std::to_string(number); }

// A visible body, so that on-screen checks (markers) have something to test.
void body(engine::GameObject& o, const engine::Vec3& size, const std::string& mesh) {
    auto& r = o.addComponent<engine::SkinnedMeshRenderer>();
    r.mesh = mesh;
    r.localBounds = engine::Bounds{engine::Vec3{0.0f, size.y / 2.0f, 0.0f}, size / 2.0f};
}

engine::GameObject& buildTrigger(Builder& b, engine::GameObject& parent, const TriggerDef& t, bool active) {
    auto& o = b.object(t.id, &parent, active);
    place(o, t.pose);
    o.setLayer(kTriggerLayer);
    switch (t.kind) {
    case TriggerKind::Progress: {
        b.box(o, t.size, true);
        auto& p = o.addComponent<level::Progressed>();
        p.tagGame = t.tagGame;
        break;
    }
    case TriggerKind::Wait: o.addComponent<level::WaitProgress>(); break;
    case TriggerKind::Finish:
        b.box(o, t.size, true);
        o.setTag(std::string(kFinishTag));
        break;
    case TriggerKind::Fail:
        b.box(o, t.size, true);
        o.setTag(std::string(kFailTag));
        break;
    case TriggerKind::Fall:
        b.box(o, t.size, true);
        o.addComponent<level::Failed>();
        break;
    case TriggerKind::Parking: {
        b.box(o, t.size, true);
        auto& spot = o.addComponent<level::TriggerParking>();
        auto& fill = b.image("ParkingFill", &o);
        fill.transform().setLocalPosition({0.0f, t.size.y + 0.5f, 0.0f});
        fill.setFillAmount(0.0f);
        spot.image = fill;
        break;
    }
    }
    return o;
}

// An action zone with something to see: a carcass, a pond, a patch of shade.
void zone(Builder& b, engine::GameObject& o, int id, const char* mesh) {
    b.box(o, kEatSpotSize, true);
    o.addComponent<level::AnimalActionZone>().id = id;
    auto& look = o.addComponent<engine::MeshRenderer>();
    look.mesh = mesh;
    look.localBounds = engine::Bounds{engine::Vec3{0.0f, 0.2f, 0.0f}, engine::Vec3{1.2f, 0.2f, 1.2f}};
}

// A tower wears one material per remaining hit; a hit shakes it for a second and raises dust.
void buildTower(Builder& b, engine::GameObject& o, const PropDef& p) {
    auto& mesh = o.addComponent<engine::MeshRenderer>();
    mesh.mesh = "tower";
    mesh.localBounds = engine::Bounds{engine::Vec3{0.0f, kTowerSize.y / 2.0f, 0.0f}, kTowerSize / 2.0f};
    mesh.setSharedMaterial(std::make_shared<engine::Material>("TowerWhole"));
    auto& tower = o.addComponent<level::TowerOption>();
    tower.hitCount = p.hitCount;
    for (const auto& name : p.materials) tower.M.push_back(std::make_shared<engine::Material>(name));
    auto& shake = o.addComponent<engine::Animator>();
    shake.setEnabled(false);
    tower.animator = shake;
    auto& dust = b.object("Effect", &o, false);
    dust.addComponent<engine::ParticleSystem>().playOnAwake = true;
    tower.Effect = dust;
    o.addComponent<platform::props::MinimapMarker>().icon = "tower";
}

engine::GameObject& buildProp(Builder& b, engine::GameObject& parent, const PropDef& p, bool active) {
    auto& o = b.object(p.id, &parent, active);
    place(o, p.pose);
    auto& data = o.addComponent<EntityData>();
    data.id = p.id;
    data.kind = std::string(propKindName(p.kind));
    switch (p.kind) {
    case PropKind::Breakable:
        // A crate is low: the animal sees over it, so it hides nothing from the view check.
        o.setTag(std::string(kBreakableTag));
        b.box(o, kPropSize, false);
        body(o, kPropSize, "crate");
        break;
    case PropKind::Tower:
        o.setTag(std::string(kTowerTag));
        o.setLayer(kObstacleLayer);
        b.box(o, kTowerSize, false);
        buildTower(b, o, p);
        break;
    case PropKind::Water: zone(b, o, level::AnimalActionZone::kDrink, "pond"); break;
    case PropKind::LieDown: zone(b, o, level::AnimalActionZone::kLieDown, "shade"); break;
    case PropKind::EatSpot:
        // A zone of the eat action, as a body left to eat is.
        o.setLayer(kEatSpotLayer);
        zone(b, o, level::AnimalActionZone::kEat, "carcass");
        o.addComponent<platform::props::MinimapMarker>().icon = "eat";
        break;
    }
    return o;
}

void buildCoins(Builder& b, engine::GameObject& parent, const std::vector<engine::Vec3>& coins) {
    for (const auto& at : coins) {
        auto& coin = b.object(std::string(kCoinTag), &parent);
        coin.setTag(std::string(kCoinTag));
        coin.setLayer(kTriggerLayer);
        coin.transform().setLocalPosition(at);
        auto& sphere = coin.addComponent<engine::SphereCollider>();
        sphere.setRadius(kCoinRadius);
        sphere.setTrigger(true);
    }
}

void placeCamera(engine::GameObject& o, const CameraPoseDef& pose) {
    o.transform().setLocalPosition(pose.pose.position);
    o.transform().setLocalEulerAngles({pose.pitch, pose.pose.yaw, 0.0f});
}

// The intro set-up: the intro camera (level 1's is the level manager's Level1Camera) shown by the intro over
// the follow camera, the pose it may take, and the entities the intro shows or hides.
void buildIntro(Builder& b, engine::GameObject& root, const LevelDef& def, level::LevelIntro& intro,
                const std::map<std::string, engine::GameObject*, std::less<>>& byId) {
    const IntroDef& d = def.intro;
    if (d.cam) {
        auto& cam = b.object(def.number == 1 ? "Level1Camera" : "Cam", &root, false);
        placeCamera(cam, *d.cam);
        auto& lens = cam.addComponent<engine::Camera>();
        lens.depth = kIntroCameraDepth;
        intro.Cam = lens;
        intro.ToEnable.emplace_back(cam);
    }
    if (d.camDummie) {
        auto& dummie = b.object("CamDummie", &root);
        placeCamera(dummie, *d.camDummie);
        intro.CamDummie = dummie;
    }
    intro.DontRotate = d.dontRotate;
    intro.disableThingDelay = d.disableThingDelay;
    // Ids were checked when the file was read.
    for (const auto& id : d.toEnable) intro.ToEnable.emplace_back(*byId.at(id));
    for (const auto& id : d.toDisable) intro.ToDisable.emplace_back(*byId.at(id));
}

// What guides the player through a level: the arrow over the animal turned to the level's "Enemy", and the
// route line of the minimap to what the level starts with. Both ride along with the animal.
void buildGuidance(Builder& b, engine::GameObject& root, const LevelDef& def, engine::GameObject& player,
                   const std::map<std::string, engine::GameObject*, std::less<>>& byId) {
    if (def.arrow) {
        auto& arrow = b.object("ArrowPointer", &root);
        arrow.addComponent<level::SetPosition>().positiontransform = player.transform();
        arrow.addComponent<level::ArrowPointer>();
        auto& mesh = b.object("Arrow", &arrow);
        mesh.transform().setLocalPosition({0.0f, kArrowHeight, 0.0f});
        auto& look = mesh.addComponent<engine::MeshRenderer>();
        look.mesh = "arrow";
        look.localBounds = engine::Bounds{engine::Vec3{0.0f}, engine::Vec3{0.3f, 0.1f, 0.6f}};
    }
    if (!def.route.empty()) {
        auto& path = b.object("DrawMapPath", &root);
        path.addComponent<level::SetPosition>().positiontransform = player.transform();
        auto& agent = path.addComponent<platform::nav::NavAgent>();
        agent.setEnabled(false); // only its path is used; the animal walks by itself
        auto& route = path.addComponent<level::DrawMapPath>();
        route.agent = agent;
        route.Target = byId.at(def.route)->transform();
        path.addComponent<RouteToObjective>();
    }
}

engine::GameObject& buildLevel(Builder& b, const LevelDef& def,
                               const std::vector<engine::Ref<engine::GameObject>>& looks, engine::GameObject& player) {
    auto& root = b.object(levelRootName(def.number), nullptr, false);
    auto& look = root.addComponent<EnvironmentSwitch>();
    look.environment = def.environment;
    look.looks = looks;

    auto& spawn = b.object("position", &root);
    place(spawn, def.spawn);

    std::map<std::string, engine::GameObject*, std::less<>> byId;
    for (const auto& e : def.enemies) byId[e.id] = &buildEnemy(b, root, e, !def.isLinked(e.id), player);
    for (const auto& t : def.triggers) byId[t.id] = &buildTrigger(b, root, t, !def.isLinked(t.id));
    for (const auto& p : def.props) byId[p.id] = &buildProp(b, root, p, !def.isLinked(p.id));
    buildCoins(b, b.object("Coins", &root), def.coins);

    auto& intro = root.addComponent<level::LevelIntro>();
    intro.LevelStatment = def.statement;
    intro.position = spawn;
    intro.time = def.time;
    intro.coins = def.reward;
    intro.DisableCutSceneDelay = def.cutSceneDelay;
    intro.isAutoAttack = def.autoAttack;
    intro.CompleteAnimal = def.target;
    intro.PointsBar = def.counter;
    for (const auto& objective : def.objectives) {
        level::Objective o;
        o.type = objective.type;
        // References were checked when the file was read, so every id is here.
        for (const auto& link : objective.objects)
            o.AsociatedObjects.push_back({link.disableOnNext, byId.at(link.ref)});
        intro.All.push_back(std::move(o));
    }
    buildIntro(b, root, def, intro, byId);
    buildGuidance(b, root, def, player, byId);
    return root;
}

engine::GameObject& buildFreeWorld(Builder& b, const FreeWorldDef& def, World& world, bool active,
                                   engine::GameObject& player) {
    auto& root = b.object("FreeWorld", nullptr, active);
    auto& look = root.addComponent<EnvironmentSwitch>();
    look.environment = Environment::Jungle;
    look.looks = world.looks;

    auto& spawns = b.object("carPositionFreeMode", &root);
    for (std::size_t i = 0; i < def.spawnPoints.size(); ++i) {
        auto& s = b.object("carPositionFreeMode" + std::to_string(i), &spawns);
        place(s, def.spawnPoints[i]);
        world.spawnPoints.emplace_back(s);
    }

    auto& animals = b.object("FreeModeAnimals", &root);
    for (const auto& a : def.animals) {
        EnemyDef e;
        e.id = "FreeModeAnimals" + std::to_string(a.animal);
        e.kind = a.kind;
        e.pose = a.pose;
        e.health = a.health;
        e.hostile = a.hostile;
        e.wanderRadius = a.wanderRadius;
        e.biteCooldown = a.biteCooldown;
        world.freeAnimals.emplace_back(buildEnemy(b, animals, e, true, player));
    }

    // The level manager switches the coins on as a free run starts; ActiveCoin (bound once the manager
    // exists) brings collected ones back.
    auto& coins = b.object("AllCoins", &root, false);
    buildCoins(b, coins, def.coins);
    world.allCoins = coins;

    auto& props = b.object("Props", &root);
    for (const auto& p : def.props) buildProp(b, props, p, true);

    auto& tries = b.object("TryAnimals", &root);
    for (const auto& t : def.tryAnimals) {
        auto& zone = b.object("TryAnimal" + std::to_string(t.animal), &tries);
        place(zone, t.pose);
        zone.setTag(std::string(kTryAnimalTag));
        zone.setLayer(kTriggerLayer);
        b.box(zone, t.size, true);
        zone.addComponent<level::TryAnimalForVideo>().Id = t.animal;
    }
    return root;
}

} // namespace

namespace {
// Still to be dealt with: active, not broken, and not a body still dying (one left to eat counts once its AI
// is gone).
bool routeWorthy(engine::Engine& engine, const engine::GameObject* o) {
    if (!o || o->destroyed() || !o->activeInHierarchy()) return false;
    if (engine.service<platform::props::MeshFragmenter>().isBroken(*o)) return false;
    const auto* ai = o->getComponent<platform::npc::EnemyAi>();
    return !ai || ai->currentHealth() > 0.0f;
}
} // namespace

void RouteToObjective::update() {
    wait_ -= engine().time().deltaTime();
    if (wait_ > 0.0f) return;
    wait_ = kCheckEvery;
    auto* route = gameObject().getComponent<level::DrawMapPath>();
    auto tracker = level::ObjectiveHandler::Instance();
    if (!route || !tracker || !tracker->Started) return;
    const int current = tracker->Progress;
    const bool keep = current == objective_ && route->Target && routeWorthy(engine(), &route->Target->gameObject());
    if (keep || current < 0 || current >= static_cast<int>(tracker->CurrentObjectives.size())) return;
    objective_ = current;
    route->Target.reset();
    for (const auto& linked : tracker->CurrentObjectives[static_cast<std::size_t>(current)].AsociatedObjects)
        if (routeWorthy(engine(), linked.AObject.get())) {
            route->Target = linked.AObject->transform();
            return;
        }
}

void CallOnStart::start() {
    if (!target) {
        engine().log().warning("CallOnStart on '" + gameObject().name() + "': no target for " + op);
        return;
    }
    engine().operations().callOn(*target, op, {});
}

void EnvironmentSwitch::awake() {
    for (std::size_t i = 0; i < looks.size(); ++i)
        if (looks[i]) looks[i]->setActive(i == static_cast<std::size_t>(environment));
}

World buildWorld(Builder& b, const GameData& data, bool freeMode, engine::GameObject& player) {
    World world;
    // Off until a level root (or the free world) picks one.
    for (const char* name : {"EnvJungle", "EnvCity", "EnvSnow"})
        world.looks.emplace_back(b.object(name, nullptr, false));
    for (const auto& level : data.levels) world.levels.emplace_back(buildLevel(b, level, world.looks, player));
    world.freeWorld = buildFreeWorld(b, data.freeWorld, world, freeMode, player);
    return world;
}

} // namespace content::gameplay
