#pragma once
// Animator: named parameters that game code sets and animation reads, and the one clip the game needs
// driven by them: a fill that rises at a rate scaled by a float parameter (a loading bar that hurries up
// when "speedMultiplier" is raised).
//
// A parameter takes its type from its first set. A later set or get with another type is a mistake in
// game code: it is logged once per name and leaves the value alone, so a typo cannot silently retype it.
//
// Inverse kinematics: once a frame, after the updates, the animator clears its limb goals and lets the
// components of its object that listen (AnimatorIKListener) set them again; the window pins the limbs to
// the goals of weight above 0. A goal therefore holds only while someone keeps setting it.
#include "engine/component.h"
#include "engine/math.h"
#include "engine/object.h"

#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class Image;

enum class AnimatorParameterType { Float, Int, Bool, Trigger };

enum class AvatarIKGoal { LeftFoot, RightFoot, LeftHand, RightHand };

// A component on an animator's object that places limb goals during the animator's IK pass.
class AnimatorIKListener {
public:
    virtual ~AnimatorIKListener() = default;
    virtual void onAnimatorIK(int layerIndex) = 0;
};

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

    // Limb goals in world space; weights are clamped to 0-1.
    void setIKPosition(AvatarIKGoal goal, const Vec3& position) { ik(goal).position = position; }
    void setIKRotation(AvatarIKGoal goal, const Quat& rotation) { ik(goal).rotation = rotation; }
    void setIKPositionWeight(AvatarIKGoal goal, float weight);
    void setIKRotationWeight(AvatarIKGoal goal, float weight);
    Vec3 getIKPosition(AvatarIKGoal goal) const { return ik(goal).position; }
    Quat getIKRotation(AvatarIKGoal goal) const { return ik(goal).rotation; }
    float getIKPositionWeight(AvatarIKGoal goal) const { return ik(goal).positionWeight; }
    float getIKRotationWeight(AvatarIKGoal goal) const { return ik(goal).rotationWeight; }

    // The IK pass (see the top of the file).
    void lateUpdate() override;

private:
    struct IKGoal {
        Vec3 position{0.0f};
        Quat rotation{1, 0, 0, 0};
        float positionWeight = 0.0f;
        float rotationWeight = 0.0f;
    };
    IKGoal& ik(AvatarIKGoal g) { return ik_[static_cast<std::size_t>(g)]; }
    const IKGoal& ik(AvatarIKGoal g) const { return ik_[static_cast<std::size_t>(g)]; }
    IKGoal ik_[4];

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
