#pragma once
// Small helpers of the HUD for its optional scene references.
#include "engine/engine.h"

namespace level::hud {

// Shows or hides `object` when it is set.
inline void setActive(const engine::Ref<engine::GameObject>& object, bool active) {
    if (auto* o = object.get()) o->setActive(active);
}

// Component T on the first child of `object`, or nullptr (no object, no child, no such component).
template <class T>
T* onFirstChild(const engine::Ref<engine::GameObject>& object) {
    auto* o = object.get();
    if (!o || o->transform().childCount() == 0) return nullptr;
    return o->transform().child(0).gameObject().getComponent<T>();
}

} // namespace level::hud
