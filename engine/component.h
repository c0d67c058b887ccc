#pragma once
// Component: behaviour attached to one GameObject. The engine calls its lifecycle hooks in a fixed order
// (see engine.h); delayed calls by name and routines hang off it and die with it.
#include "engine/object.h"
#include "engine/routine.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class Engine;
class GameObject;
class Transform;
class Collider;
struct Collision;
struct DelayedCall;

// The per-frame passes a component can take part in; a component is only listed in those whose hook its
// type overrides, so a frame never makes virtual calls that are known to do nothing.
enum class Pass : std::uint8_t { Start, Fixed, Update, Late };
inline constexpr std::uint8_t passBit(Pass p) { return static_cast<std::uint8_t>(1u << static_cast<unsigned>(p)); }
inline constexpr int kPassCount = 4;

class Component : public Object {
public:
    ~Component() override;

    GameObject& gameObject() const { return *owner_; }
    Transform& transform() const;
    Engine& engine() const;

    bool enabled() const { return enabled_; }
    void setEnabled(bool enabled);
    // Enabled, on an object active in the hierarchy, and not destroyed.
    bool isActiveAndEnabled() const { return live_; }

    template <class T>
    T* getComponent() const;
    std::uint64_t creationSeq() const { return seq_; }

    // Lifecycle hooks.
    virtual void awake() {}
    virtual void onEnable() {}
    virtual void start() {}
    virtual void update() {}
    virtual void fixedUpdate() {}
    virtual void lateUpdate() {}
    virtual void onDisable() {}
    virtual void onDestroy() {}
    virtual void onApplicationPause(bool /*paused*/) {}
    virtual void onApplicationFocus(bool /*focused*/) {}
    virtual void onApplicationQuit() {}
    virtual void onTriggerEnter(Collider& /*other*/) {}
    virtual void onTriggerStay(Collider& /*other*/) {}
    virtual void onTriggerExit(Collider& /*other*/) {}
    virtual void onCollisionEnter(Collision& /*collision*/) {}

    // Runs the registered operation `op` of this component's type after `delay` scaled seconds.
    // Throws OperationError when the type has no such operation.
    void invoke(std::string_view op, float delay);
    // As invoke, then again every `rate` scaled seconds until cancelled.
    void invokeRepeating(std::string_view op, float delay, float rate);
    void cancelInvoke(std::string_view op);
    void cancelInvoke();
    bool isInvoking(std::string_view op) const;
    bool isInvoking() const;

    // Starts `routine` at once; it runs until its first wait. Routines stop when the object is deactivated
    // or destroyed.
    RoutineHandle startRoutine(Routine routine);
    void stopRoutine(RoutineHandle handle);
    void stopAllRoutines();

protected:
    Component() = default;

private:
    void becomeLive();
    void becomeDormant();

    friend class GameObject;
    friend class Scene;
    friend class Engine;
    friend class Scheduler;
    friend class Transform;

    GameObject* owner_ = nullptr;
    std::uint64_t seq_ = 0; // creation order, engine-wide
    bool enabled_ = true;
    bool live_ = false;
    bool awoken_ = false;
    bool started_ = false;
    bool destroyed_ = false; // queued or done
    std::uint8_t passes_ = 0xF; // passBit()s of the frame passes it is listed in
    std::vector<std::shared_ptr<DelayedCall>> invokes_;
    std::vector<std::uint64_t> routines_;
};

} // namespace engine
