/*
 * Keeps each Animator's parameters in a map from name to a type and one float, and lets FillClip
 * turn such a parameter into the speed of a filling bar. Setters go through slot() and getters
 * through read(), so the type check and its log message live in two places only. A getter that
 * finds nothing usable answers 0 or false. The limb goals are separate state, rebuilt in every
 * lateUpdate().
 */
#include "engine/animator.h"

#include "engine/engine.h"
#include "engine/ui.h"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {
const char* typeText(AnimatorParameterType t) {
    switch (t) {
    case AnimatorParameterType::Float: return "float";
    case AnimatorParameterType::Int: return "int";
    case AnimatorParameterType::Bool: return "bool";
    case AnimatorParameterType::Trigger: return "trigger";
    }
    return "?";
}
} // namespace

// The parameter must already exist: the lookup below is dereferenced without a check, which holds
// because slot() and read() call this only after finding the name.
void Animator::mismatch(std::string_view name, AnimatorParameterType wanted) const {
    if (!reported_.emplace(name).second) return; // once per name: a wrong call in update() would flood the log
    const auto it = params_.find(name);
    engine().log().warning("Animator on '" + gameObject().name() + "': parameter '" + std::string(name) +
                           "' is a " + typeText(it->second.type) + ", used as a " + typeText(wanted));
}

// With `create` false an unknown name gives null and leaves the map unchanged. Resetting or
// consuming a trigger relies on this, so that neither fixes the type of a name that was never set.
Animator::Param* Animator::slot(std::string_view name, AnimatorParameterType type, bool create) {
    auto it = params_.find(name);
    if (it == params_.end()) {
        if (!create) return nullptr;
        it = params_.emplace(std::string(name), Param{type}).first;
    }
    if (it->second.type != type) {
        mismatch(name, type);
        return nullptr;
    }
    return &it->second;
}

const Animator::Param* Animator::read(std::string_view name, AnimatorParameterType type) const {
    auto it = params_.find(name);
    if (it == params_.end()) return nullptr;
    if (it->second.type != type) {
        mismatch(name, type);
        return nullptr;
    }
    return &it->second;
}

void Animator::setInteger(std::string_view name, int value) {
    // The value is held as a float, so whole numbers are exact only up to 16,777,216 either side
    // of zero; 16,777,217 would read back as 16,777,216.
    if (auto* p = slot(name, AnimatorParameterType::Int, true)) p->number = static_cast<float>(value);
}

int Animator::getInteger(std::string_view name) const {
    const auto* p = read(name, AnimatorParameterType::Int);
    return p ? static_cast<int>(p->number) : 0;
}

void Animator::setFloat(std::string_view name, float value) {
    // Rejected before slot() runs, so a NaN neither replaces the old value nor creates the
    // parameter.
    if (std::isnan(value)) return;
    if (auto* p = slot(name, AnimatorParameterType::Float, true)) p->number = value;
}

float Animator::getFloat(std::string_view name) const {
    const auto* p = read(name, AnimatorParameterType::Float);
    return p ? p->number : 0.0f;
}

void Animator::setBool(std::string_view name, bool value) {
    if (auto* p = slot(name, AnimatorParameterType::Bool, true)) p->number = value ? 1.0f : 0.0f;
}

bool Animator::getBool(std::string_view name) const {
    const auto* p = read(name, AnimatorParameterType::Bool);
    return p && p->number != 0.0f;
}

void Animator::setTrigger(std::string_view name) {
    if (auto* p = slot(name, AnimatorParameterType::Trigger, true)) p->number = 1.0f;
}

void Animator::resetTrigger(std::string_view name) {
    if (auto* p = slot(name, AnimatorParameterType::Trigger, false)) p->number = 0.0f;
}

bool Animator::isTriggerSet(std::string_view name) const {
    const auto* p = read(name, AnimatorParameterType::Trigger);
    return p && p->number != 0.0f;
}

bool Animator::consumeTrigger(std::string_view name) {
    auto* p = slot(name, AnimatorParameterType::Trigger, false);
    if (!p || p->number == 0.0f) return false;
    p->number = 0.0f;
    return true;
}

std::vector<std::string> Animator::parameterNames() const {
    std::vector<std::string> out;
    for (const auto& [name, p] : params_) out.push_back(name);
    return out;
}

float FillClip::speed() const {
    const auto* animator = getComponent<Animator>();
    if (!animator) return 1.0f;
    if (!animator->enabled()) return 0.0f;
    // The presence test has to come before getFloat(), which answers 0 for a missing parameter and
    // would freeze the bar instead of running it at normal speed.
    if (speedParameter.empty() || !animator->hasParameter(speedParameter)) return 1.0f;
    return animator->getFloat(speedParameter);
}

// Adds rate * speed * elapsed seconds to the current fill: at rate 1, multiplier 0.5 and a 0.02 s
// frame the bar gains 0.01.
void FillClip::update() {
    // A target that was set and has gone stays gone: filling some other image would be worse.
    Image* image = target.assigned() ? target.get() : getComponent<Image>();
    if (!image) return;
    const Clock& clock = engine().time();
    const float dt = unscaledTime ? clock.unscaledDeltaTime() : clock.deltaTime();
    // setFillAmount clamps, so the bar stops at 1 (and at 0 for a negative speed).
    image->setFillAmount(image->fillAmount() + rate * speed() * dt);
}

void Animator::setIKPositionWeight(AvatarIKGoal goal, float weight) {
    // NaN is handled apart because std::clamp would pass it through: both of its comparisons are
    // false.
    ik(goal).positionWeight = std::isnan(weight) ? 0.0f : std::clamp(weight, 0.0f, 1.0f);
}

void Animator::setIKRotationWeight(AvatarIKGoal goal, float weight) {
    ik(goal).rotationWeight = std::isnan(weight) ? 0.0f : std::clamp(weight, 0.0f, 1.0f);
}

void Animator::lateUpdate() {
    // Cleared before any listener runs, so a limb whose listener was disabled or removed falls
    // back to weight 0 in this same pass.
    for (IKGoal& g : ik_) g = IKGoal{};
    // A snapshot: a listener may add or remove components while it runs.
    const auto components = gameObject().components();
    for (const auto& c : components) {
        // AnimatorIKListener is not a Component, so the cast goes sideways through the object's
        // real type and gives null for components that don't listen. The enabled check happens at
        // each component's turn, so one switched off by an earlier listener is skipped.
        auto* listener = dynamic_cast<AnimatorIKListener*>(c.get());
        if (listener && c->isActiveAndEnabled())
            engine().guarded(*c, "onAnimatorIK", [&] { listener->onAnimatorIK(0); });
    }
}

} // namespace engine
