/*
 * Puts one list of materials on the renderers below the object and remembers which list it was.
 * onEnabled() and CallBackFromVideo() both go through setAllMaterials(), which checks the index
 * and the list before it touches a renderer, so a refusal leaves current_ as it was.
 */
#include "platform/locomotion/material_switcher.h"

#include "engine/engine.h"
#include "engine/game_object.h"

#include <string>
#include <vector>

namespace platform::locomotion {

bool MaterialSwitcher::setAllMaterials(int variant) {
    // The index usually comes from the stored profile, so a bad one is reported, never trusted.
    if (variant < 0 || variant >= variantCount()) {
        engine().log().warning("MaterialSwitcher on '" + gameObject().name() + "': no variant " +
                               std::to_string(variant) + " (it has " + std::to_string(variantCount()) + ")");
        return false;
    }
    const auto& looks = variants[static_cast<std::size_t>(variant)];
    if (looks.empty()) {
        engine().log().warning("MaterialSwitcher on '" + gameObject().name() + "': variant " +
                               std::to_string(variant) + " has no materials");
        return false;
    }
    for (engine::Renderer* r : gameObject().getComponentsInChildren<engine::Renderer>(true)) {
        std::vector<engine::MaterialRef> slots = r->sharedMaterials();
        // A renderer without slots is given one, so it still receives the variant's first
        // material.
        if (slots.empty()) slots.resize(1);
        // Two materials over five slots go on as 0, 1, 0, 1, 0. The empty check above keeps the
        // remainder from dividing by zero.
        for (std::size_t i = 0; i < slots.size(); ++i) slots[i] = looks[i % looks.size()];
        r->setSharedMaterials(std::move(slots));
    }
    current_ = variant;
    return true;
}

void MaterialSwitcher::onEnabled() {
    if (!variantKey.empty()) {
        const int stored = engine().prefs().getInt(variantKey, 0);
        if (!setAllMaterials(stored))
            engine().log().warning("MaterialSwitcher on '" + gameObject().name() + "': stored " + variantKey +
                                   " is " + std::to_string(stored) + "; the looks stay as they are");
        // Once a key is set, startVariant is not used, even when the stored number was refused.
        return;
    }
    if (startVariant >= 0) setAllMaterials(startVariant);
}

void MaterialSwitcher::CallBackFromVideo(int id) {
    const std::vector<engine::Value> args{id};
    engine().operations().call(engine(), "LevelManger.EnableFreeModeEnemy", args);
    setAllMaterials(id);
}

} // namespace platform::locomotion
