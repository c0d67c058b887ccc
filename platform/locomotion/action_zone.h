#pragma once
// ActionZone: a trigger volume where an animal performs a special action (drink at a pond, eat a body, lie
// down in the shade). The zone only knows its id; what an id means is the game's. It tells who came and went
// and when an action was performed, and hears back as progress when that action played to its end.
//
// The zone needs a trigger collider on its object (the scene provides it). Only the solid colliders of an
// animal count, so its own attack volumes do not enter zones; an animal with several colliders enters once.
#include "engine/component.h"
#include "engine/object.h"
#include "engine/physics.h"
#include "platform/locomotion/signal.h"

#include <vector>

namespace platform::locomotion {

class AnimalController;

class ActionZone : public engine::Component {
public:
    int id = 0;
    // The zone serves one action; after it, performAction is refused until resetUse().
    bool singleAction = false;

    Signal<AnimalController&> entered{"ActionZone.entered"};
    Signal<AnimalController&> left{"ActionZone.left"};
    Signal<AnimalController&> acted{"ActionZone.acted"};

    // `animal`, standing in the zone, performs action `id`; raises `acted`. False when the zone is not active
    // and enabled, the animal is not inside, a single action was used, or the animal cannot act now.
    bool performAction(AnimalController& animal);
    // The same with the animal that entered first.
    bool performAction();
    bool used() const { return used_; }
    void resetUse() { used_ = false; }

    bool contains(const AnimalController& animal) const;
    // Animals inside, in the order they came.
    std::vector<AnimalController*> animals() const;

    void onTriggerEnter(engine::Collider& other) override;
    void onTriggerExit(engine::Collider& other) override;
    // A zone switched off lets go of everyone inside, with their `left` events. (Its collider decides when
    // they enter again: switching the whole object off and on finds them again; the component alone does not.)
    void onDisable() override;

protected:
    // Action `id` played to its end inside the zone.
    virtual void onProgress(AnimalController& /*animal*/) {}

private:
    friend class AnimalController;
    void actionCompleted(AnimalController& animal) { onProgress(animal); }
    static AnimalController* animalOf(const engine::Collider& c);

    struct Inside {
        engine::Ref<AnimalController> animal;
        int colliders = 0;
    };
    std::vector<Inside> inside_;
    bool used_ = false;
};

} // namespace platform::locomotion
