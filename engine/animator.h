#pragma once
// Animator: named parameters that game code sets and animation reads, and the one clip the game needs
// driven by them: a fill that rises at a rate scaled by a float parameter (a loading bar that hurries up
// when "speedMultiplier" is raised).
//
// A parameter takes its type from its first set. A later set or get with another type is a mistake in
// game code: it is logged once per name and leaves the value alone, so a typo cannot silently retype it.
#include "engine/component.h"
#include "engine/object.h"

#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class Image;

enum class AnimatorParameterType { Float, Int, Bool, Trigger };

class Animator : public Component {
public:
    void setInteger(std::string_view name, int value);
    int getInteger(std::string_view name) const;
    void setFloat(std::string_view name, float value);
    float getFloat(std::string_view name) const;
    void setBool(std::string_view name, bool value);
    bool getBool(std::string_view name) const;
    // A trigger stays set until consumed or reset.
    void setTrigger(std::string_view name);
    void resetTrigger(std::string_view name);
    bool isTriggerSet(std::string_view name) const;
    // Clears the trigger and returns whether it was set (what a transition does when it fires).
    bool consumeTrigger(std::string_view name);

    bool hasParameter(std::string_view name) const { return params_.find(name) != params_.end(); }
    // Names in alphabetical order, for the driver and diagnostics.
    std::vector<std::string> parameterNames() const;

private:
    struct Param {
        AnimatorParameterType type;
        float number = 0.0f; // float, int and bool values
    };
    // The slot for `name` of `type`, made when missing; null after a type mismatch (which is logged).
    Param* slot(std::string_view name, AnimatorParameterType type, bool create);
    const Param* read(std::string_view name, AnimatorParameterType type) const;
    void mismatch(std::string_view name, AnimatorParameterType wanted) const;

    std::map<std::string, Param, std::less<>> params_;
    mutable std::set<std::string, std::less<>> reported_;
};

// Moves an Image's fill towards 1 at `rate` per second times the float parameter `speedParameter` of the
// Animator on the same object. The clip stands still while that Animator is disabled; without an Animator,
// or before the parameter is set, the multiplier is 1.
class FillClip : public Component {
public:
    // The image to fill; the Image on this object when not set.
    Ref<Image> target;
    float rate = 1.0f;
    std::string speedParameter = "speedMultiplier";
    // Real time instead of scaled time: a bar that keeps moving while the game is paused.
    bool unscaledTime = false;

    // The multiplier that applies this frame.
    float speed() const;
    void update() override;
};

} // namespace engine
