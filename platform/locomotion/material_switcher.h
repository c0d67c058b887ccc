#pragma once
// MaterialSwitcher: the looks of one animal (a lion's coats). Each variant is a list of materials; giving the
// animal a variant dresses every material slot of every renderer under the switcher, slot i of a renderer
// taking the variant's material i (wrapping around, so a one-material variant covers every slot).
//
// When enabled it runs onEnabled(), the place where a game chooses the look it wants (by default the
// switcher applies the variant numbered by the stored integer `variantKey` when that is set, else
// `startVariant` when that is set).
#include "engine/component.h"
#include "engine/render_model.h"

#include <string>
#include <vector>

namespace platform::locomotion {

class MaterialSwitcher : public engine::Component {
public:
    std::vector<std::vector<engine::MaterialRef>> variants;
    int startVariant = -1; // -1: onEnabled() leaves the materials as they are
    // A profile key holding the variant to wear whenever enabled (the animal chosen in the menus); empty:
    // none. A stored number that names no variant is logged and the materials stay as they are.
    std::string variantKey;

    // Dresses every slot under this object, inactive renderers included, in variant `variant`. An index out
    // of range or an empty variant is refused with a warning and changes nothing.
    bool setAllMaterials(int variant);
    // The variant last applied, or -1.
    int current() const { return current_; }
    int variantCount() const { return static_cast<int>(variants.size()); }

    // The game's hook for the look a rewarded video lends (a free-mode animal tried on): the level manager
    // shows every free-mode animal again but number `id` ("LevelManger.EnableFreeModeEnemy", reached by name),
    // then the animal is dressed in variant `id`. Throws, changing no look, when that call fails.
    void CallBackFromVideo(int id);

    void onEnable() override { onEnabled(); }

protected:
    virtual void onEnabled();

private:
    int current_ = -1;
};

} // namespace platform::locomotion
