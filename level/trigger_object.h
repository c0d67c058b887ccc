#pragma once
// Trigger volumes of the levels as the player's side meets them: the player's own trigger component
// (finish, fail, coins, pick-ups), the opponent's finish, and the parking spot.
#include "engine/audio.h"
#include "engine/engine.h"
#include "engine/ui.h"

#include <vector>

namespace engine {
class Operations;
}

namespace level {

// On the player's animal (which carries a collider). The scene provides `coinEffect` (an object with a
// ParticleSystem and an AudioSource, hidden until a coin is taken; give it a DisableAfter to hide it again),
// the vehicle `props` and `backHardel` of transport jobs, and the intro camera's `scalerObject` and
// `ObjectAnimate`.
class TriggerObject : public engine::Component {
public:
    static constexpr const char* kCrashedStatment = "Crashed!!! \n Drive carefully.";
    static constexpr int kCoinValue = 10;

    engine::Ref<engine::GameObject> coinEffect;
    std::vector<engine::Ref<engine::GameObject>> props;
    engine::Ref<engine::GameObject> backHardel;
    engine::Ref<engine::GameObject> lapobject;
    engine::Ref<engine::GameObject> scalerObject;
    engine::Ref<engine::GameObject> ObjectAnimate;
    // The audio sources below this object (not on it), inactive ones too, taken at start.
    std::vector<engine::Ref<engine::AudioSource>> allAudioSource;
    // Finish and fail share it: whichever comes first wins.
    bool IsOnce = true;

    void start() override;
    void onTriggerEnter(engine::Collider& other) override;

    // Shows (hides) props[value] and backHardel.
    void MakeVehicleActive(int value);
    void MakeVehicleUnActive(int value);
    void OffCoinEffect();
    void OffLapObject();
    // Shows or hides the objects of every allAudioSource entry.
    void SoundHangler(bool state);
    // Hides this component's own object.
    void OffAllSoubnds();

private:
    void takeCoin(engine::GameObject& coin);
};

// On an opponent that carries a CounterUp: its finish stops that stopwatch; it shows its own nitro effects.
class OpponentTrigger : public engine::Component {
public:
    engine::Ref<engine::GameObject> blueNos;   // effect object with a ParticleSystem
    engine::Ref<engine::GameObject> yellowNos; // effect object with a ParticleSystem
    bool IsOnce = true;

    void onTriggerEnter(engine::Collider& other) override;
};

// A parking spot: a trigger volume whose `image` fills by 0.01 for each physics step a "park" object
// stands in it. Full: the objective moves on, the parked object goes and the spot is done (it removes
// itself). Leaving keeps the fill.
class TriggerParking : public engine::Component {
public:
    static constexpr float kFillPerStep = 0.01f;

    engine::Ref<engine::Image> image;
    bool isPark = false;

    void onTriggerEnter(engine::Collider& other) override;
    void onTriggerStay(engine::Collider& other) override;

private:
    void fill(engine::Collider& other);
    double lastStep_ = -1.0; // fixed time of the step already counted
};

} // namespace level
