// The player's animal of the gameplay scene: the locomotion controller with the game's damage rules, the
// game's input, the attack controller with its hold point, effects, sounds and the five ability effects,
// the bite, the trigger component, the view check and the stopwatch; and the follow camera rig with the
// slow motion of the pounce.
#include "content/gameplay_parts.h"

#include "engine/animator.h"
#include "engine/audio.h"
#include "engine/effects.h"
#include "engine/physics.h"
#include "engine/render_model.h"
#include "level/attack_triggers.h"
#include "level/counter_up.h"
#include "level/elestic_attack_input.h"
#include "level/level_manager.h"
#include "level/player_animal.h"
#include "level/scene_components.h"
#include "level/start_elestic_attack.h"
#include "level/trigger_object.h"
#include "platform/camera/follow_camera.h"
#include "platform/camera/slow_motion.h"
#include "platform/locomotion/material_switcher.h"
#include "platform/locomotion/projectile.h"

#include <array>

namespace content::gameplay {

namespace {

using engine::GameObject;
using engine::Vec3;

constexpr float kViewRadius = 30.0f;
constexpr float kViewAngle = 120.0f;
constexpr float kBiteRadius = 0.8f;
constexpr float kCoinEffectTime = 1.0f;
constexpr float kCheckPointEffectTime = 2.0f;
constexpr Vec3 kCameraOffset{0.0f, 1.8f, -6.5f};

// The ability volumes, as a designer sets them: the reach of each ring and the range of its hits (snow and
// venom deal their own 150-151; the fire rock and the fire ring use the range, the tornado too, and biting
// everything in it as it spins).
constexpr float kFireRingRadius = 5.0f;
constexpr float kVenomRadius = 5.0f;
constexpr float kTornadoRadius = 6.0f;
constexpr float kSnowRingRadius = 6.0f;
constexpr float kFireBallRadius = 1.0f;
constexpr int kFireRingDamage[2] = {20, 40};
constexpr int kTornadoDamage[2] = {30, 50};
constexpr int kFireRockDamage[2] = {60, 90};
constexpr int kRingDamage[2] = {20, 40}; // the stay hits of the snow and venom rings
constexpr float kFireBallSpeed = 20.0f;
constexpr float kFireBallLife = 2.0f;
constexpr float kSnowRingLife = 4.0f; // its meter ends it after 2 s; this only guards against a lost copy

// A particle effect that plays each time its object is shown.
engine::ParticleSystem& effect(GameObject& o, float duration) {
    auto& p = o.addComponent<engine::ParticleSystem>();
    p.duration = duration;
    p.playOnAwake = true;
    return p;
}

// A damage volume of an ability: a trigger sphere with its AutoAttackTrigger.
level::AutoAttackTrigger& damageVolume(GameObject& o, float radius, const int (&damage)[2]) {
    auto& sphere = o.addComponent<engine::SphereCollider>();
    sphere.setRadius(radius);
    sphere.setTrigger(true);
    o.addComponent<engine::Rigidbody>().setKinematic(true);
    auto& volume = o.addComponent<level::AutoAttackTrigger>();
    volume.minDamage = damage[0];
    volume.maxDamage = damage[1];
    volume.Explodetag = std::string(kBreakableTag);
    return volume;
}

// An ability effect worn by the animal, hidden until the ability switches it on.
GameObject& ringEffect(Builder& b, GameObject& player, const char* name, float radius, const int (&damage)[2]) {
    auto& o = b.object(name, &player, false);
    o.setLayer(kTriggerLayer);
    effect(o, 0.0f).loop = true;
    damageVolume(o, radius, damage);
    return o;
}

void buildAbilities(Builder& b, GameObject& player, level::StartElesticAttack& attack) {
    attack.FireEffect = ringEffect(b, player, "FireEffect", kFireRingRadius, kFireRingDamage);
    attack.FireEffect->getComponent<level::AutoAttackTrigger>()->IsFireAttack = true;
    attack.VenomEffect = ringEffect(b, player, "VenomEffect", kVenomRadius, kRingDamage);
    attack.VenomEffect->getComponent<level::AutoAttackTrigger>()->isVenomAttack = true;
    attack.AirFireEffect = ringEffect(b, player, "AirFireEffect", kTornadoRadius, kTornadoDamage);

    // Copies made at use: the snow ring stays where it was cast, the fireball flies from the mouth.
    attack.snowEffect = level::Prefab("SnowEffect", [](GameObject& o) {
        o.setLayer(kTriggerLayer);
        effect(o, 0.0f).loop = true;
        damageVolume(o, kSnowRingRadius, kRingDamage).isSnowAttack = true;
        o.addComponent<level::DestroyAfter>().DestroyTime = kSnowRingLife;
    });
    attack.SnowEffectOffSet = Vec3{0.0f, 0.2f, 0.0f};
    attack.FireBall = level::Prefab("FireBall", [](GameObject& o) {
        o.setLayer(kTriggerLayer);
        effect(o, 0.0f).loop = true;
        damageVolume(o, kFireBallRadius, kFireRockDamage).isFireRockAttack = true;
        auto& fly = o.addComponent<platform::locomotion::Projectile>();
        fly.speed = kFireBallSpeed;
        fly.lifetime = kFireBallLife;
        auto& look = o.addComponent<engine::MeshRenderer>();
        look.mesh = "FireBall";
        look.localBounds = engine::Bounds{Vec3{0.0f}, Vec3{kFireBallRadius / 2.0f}};
    });
    auto& muzzle = b.object("positionFireBall", &player);
    muzzle.transform().setLocalPosition({0.0f, 0.8f, 1.6f});
    attack.positionFireBall = muzzle.transform();
    attack.SnowCollider = b.object("SnowCollider", &player, false);
}

void buildSounds(level::StartElesticAttack& attack) {
    attack.dieSound = engine::makeClip("dieSound", 1.4f);
    attack.Injured = engine::makeClip("Injured", 0.6f);
    attack.attacksound = {engine::makeClip("attacksound0", 0.5f), engine::makeClip("attacksound1", 0.6f),
                          engine::makeClip("attacksound2", 0.45f)};
    attack.jumpSound = {engine::makeClip("jumpSound0", 0.4f), engine::makeClip("jumpSound1", 0.5f)};
}

} // namespace

engine::GameObject& buildPlayer(Builder& b, const GameData& data) {
    auto& player = b.object("Player");
    player.setTag(std::string(kPlayerTag));
    player.setLayer(kPlayerLayer);
    // Built asleep so that the looks are set up before the first enable dresses it.
    auto& bodyObject = b.object("Body", &player, false);
    auto& body = bodyObject.addComponent<engine::SkinnedMeshRenderer>();
    body.mesh = "BigCat";
    body.localBounds = engine::Bounds{Vec3{0.0f, 0.6f, 0.0f}, Vec3{0.5f, 0.6f, 1.0f}};
    // The controller mirrors its states into it for the animation assets (and the window).
    bodyObject.addComponent<engine::Animator>();
    // One coat per animal of the roster, worn as chosen on the selection screen.
    auto& looks = bodyObject.addComponent<platform::locomotion::MaterialSwitcher>();
    for (std::size_t i = 0; i < data.roster.size(); ++i)
        looks.variants.push_back({std::make_shared<engine::Material>("Coat" + std::to_string(i))});
    looks.variantKey = "SELECTEDPlayer";
    bodyObject.setActive(true);

    player.addComponent<engine::Rigidbody>().setKinematic(true);
    auto& capsule = player.addComponent<engine::CapsuleCollider>();
    capsule.setDirection(2);
    capsule.setRadius(0.5f);
    capsule.setHeight(2.0f);
    capsule.setCenter({0.0f, 0.6f, 0.0f});
    player.addComponent<engine::AudioSource>();

    auto& blood = b.object("bloodEffect", &player, false);
    blood.transform().setLocalPosition({0.0f, 0.8f, 0.6f});
    effect(blood, 0.8f);
    auto& animal = player.addComponent<level::PlayerAnimal>();
    animal.bloodEffect = blood;
    player.addComponent<level::ElesticAttackInput>();

    auto& attack = player.addComponent<level::StartElesticAttack>();
    auto& hold = b.object("position", &player);
    hold.transform().setLocalPosition({0.0f, 0.7f, 1.3f});
    attack.position = hold.transform();
    attack.bloodEffect = blood;
    auto& checkPoint = b.object("CheckPointEffect", &player, false);
    effect(checkPoint, kCheckPointEffectTime);
    checkPoint.addComponent<level::DisableAfter>().time = kCheckPointEffectTime;
    attack.CheckPointEffect = checkPoint;
    // The animation events' effects: dust of a leap, of a landing, of a bite.
    for (const char* name : {"LeapDust", "LandDust", "BiteSpark"}) {
        auto& o = b.object(name, &player, false);
        attack.AllEffectArray.emplace_back(effect(o, 0.6f));
    }
    buildSounds(attack);
    buildAbilities(b, player, attack);

    auto& trigger = player.addComponent<level::TriggerObject>();
    auto& coinEffect = b.object("coinEffect", &player, false);
    coinEffect.transform().setLocalPosition({0.0f, 1.0f, 0.0f});
    coinEffect.addComponent<engine::ParticleSystem>().duration = kCoinEffectTime;
    auto& coinSound = coinEffect.addComponent<engine::AudioSource>();
    coinSound.setClip(engine::makeClip("coinSound", 0.3f));
    coinEffect.addComponent<level::DisableAfter>().time = kCoinEffectTime;
    trigger.coinEffect = coinEffect;

    auto& view = player.addComponent<level::FieldOfView>();
    view.viewRadius = kViewRadius;
    view.viewAngle = kViewAngle;
    view.targetMask = engine::layerBit(kEnemyLayer);
    view.obstacleMask = engine::layerBit(kObstacleLayer);
    player.addComponent<level::CounterUp>();

    auto& mouth = b.object("Mouth", &player);
    mouth.transform().setLocalPosition({0.0f, 0.6f, 1.1f});
    auto& bite = mouth.addComponent<level::AttackHitVolume>();
    bite.radius = kBiteRadius;
    bite.Explodetag = std::string(kBreakableTag);
    bite.ExplodeTowertag = std::string(kTowerTag);
    return player;
}

engine::GameObject& buildCamera(Builder& b, engine::GameObject& player) {
    auto& rig = b.object("FreeLookCam", nullptr, false);
    auto& follow = rig.addComponent<platform::camera::FollowCamera>();
    follow.target = player.transform();
    // Low behind the animal, looking ahead over it: prey far off stays on screen with its marker.
    follow.startState.offset = kCameraOffset;
    auto& slow = rig.addComponent<platform::camera::SlowMotion>();
    auto& pivot = b.object("Pivot", &rig);
    auto& lens = b.object("MainCamera", &pivot);
    lens.setTag("MainCamera");
    lens.addComponent<engine::Camera>();
    auto* attack = player.getComponent<level::StartElesticAttack>();
    attack->slowMotion = slow;
    attack->lookCamera = follow;
    return rig;
}

} // namespace content::gameplay
