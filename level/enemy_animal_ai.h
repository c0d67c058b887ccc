#pragma once
// The game's enemy: the NPC AI with the game's death routine. The hit on the player's animal is the AI's
// own (attackDamage, 20 unless the scene says otherwise); the game only makes it land where the enemy's
// AIShowForAttack.ContactPoint is (the enemy's own position when unset).
//
// Death, timed from the killing blow on the scaled clock:
//   0 s    health bar faded (hidden when not showing), minimap markers removed, HUD praise flash, AI off
//   0.5 s  "Untagged", ragdoll (the body's Rigidbody dynamic, every capsule collider below enabled);
//          a deathReplacement enemy is swapped for its replacement here and nothing further happens
//   2.5 s  combat text hidden; unless isRabbit, free mode scores 100 points, levels count EnemyKilled
//   4.5 s  audio source and animator off
//   5 s    destroyed 3 s later, or with isEatAtEnd an eating spot: its ActionZone on, the AI's box on, a
//          trigger box 3.5 times as tall, upright, layer 20, and this component removed
// An enemy without AIShowForAttack dies the same way but counts for nothing, and stays as an eating spot
// only when it carries an ActionZone.
//
// What the scene provides besides the NPC AI's own parts: an AIShowForAttack on the same object, for an
// eating spot an inactive-or-disabled ActionZone (id 2, usually an AnimalActionZone) on the same object,
// and for the ragdoll a kinematic Rigidbody on the object with disabled capsule colliders below it.
#include "engine/engine.h"
#include "engine/routine.h"
#include "platform/npc/enemy_ai.h"

#include <string_view>

namespace level {

class AIShowForAttack;

class EnemyAnimalAi : public platform::npc::EnemyAi {
public:
    static constexpr int kEatingSpotLayer = 20;
    static constexpr float kEatingSpotHeight = 3.5f; // the trigger box's height over the AI box's
    static constexpr int kFreeModeKillPoints = 100;
    static constexpr std::string_view kDeadTag = "Untagged";

    // The AIShowForAttack on this object, looked up when the AI wakes and starts unless set.
    engine::Ref<AIShowForAttack> show;

    void awake() override;
    void start() override;

protected:
    engine::Routine deathRoutine() override;

private:
    void findShow();
    void fallDown();
    void replaceBody();
    void countKill();
    void becomeEatingSpot();
};

} // namespace level
