/*
 * Switches a component on and off and files its delayed calls and routines. Requests are checked
 * against the component's state here, then passed to the engine or its scheduler. invokes_ and
 * routines_ hold what belongs to this component, and cancelling and stopping work from those
 * lists.
 */
#include "engine/component.h"

#include "engine/engine.h"
#include "engine/game_object.h"

#include <algorithm>

namespace engine {

Component::~Component() = default;

Transform& Component::transform() const { return owner_->transform(); }

Engine& Component::engine() const { return owner_->engine(); }

void Component::setEnabled(bool enabled) {
    if (enabled_ == enabled) return;
    enabled_ = enabled;
    // On an inactive object only the flag changes; no hook runs.
    if (destroyed_ || !owner_ || !owner_->activeInHierarchy()) return;
    if (enabled) engine().enableComponent(*this);
    else engine().disableComponent(*this);
}

void Component::becomeLive() {
    // Set before the engine calls onEnable, so the hook already sees an active component.
    live_ = true;
    owner_->scene().enlist(this);
}

void Component::becomeDormant() {
    live_ = false;
    owner_->scene().delist(this);
}

void Component::invoke(std::string_view op, float delay) {
    if (destroyed_) return;
    Engine& e = engine();
    // A negative rate means no repeat. With 0 as its first argument, max also turns a NaN delay
    // into 0.
    e.scheduler().invoke(*this, e.operations().find(*this, op, 0), std::string(op), std::max(0.0f, delay), -1.0);
}

void Component::invokeRepeating(std::string_view op, float delay, float rate) {
    if (destroyed_) return;
    Engine& e = engine();
    const Operation& operation = e.operations().find(*this, op, 0);
    // Negated so that NaN is rejected along with zero and negative rates.
    if (!(rate > 0.0f)) {
        e.log().error(e.label(*this) + ": invokeRepeating of " + std::string(op) +
                      ": the repeat rate must be positive; called once");
        rate = -1.0f;
    }
    e.scheduler().invoke(*this, operation, std::string(op), std::max(0.0f, delay), rate);
}

void Component::cancelInvoke(std::string_view op) {
    // Marked before removal: the calls are shared, so another holder can still see the
    // cancellation.
    for (auto& call : invokes_)
        if (call->name == op) call->cancelled = true;
    std::erase_if(invokes_, [](const auto& c) { return c->cancelled; });
}

void Component::cancelInvoke() {
    for (auto& call : invokes_) call->cancelled = true;
    invokes_.clear();
}

bool Component::isInvoking(std::string_view op) const {
    return std::any_of(invokes_.begin(), invokes_.end(), [&](const auto& c) { return c->name == op; });
}

bool Component::isInvoking() const { return !invokes_.empty(); }

RoutineHandle Component::startRoutine(Routine routine) {
    if (!routine) return {};
    if (destroyed_ || !owner_->activeInHierarchy()) {
        engine().log().error(engine().label(*this) + ": a routine cannot start while the object is inactive");
        return {};
    }
    return engine().scheduler().start(*this, std::move(routine));
}

void Component::stopRoutine(RoutineHandle handle) {
    if (!handle) return;
    // A handle to another component's routine is ignored.
    if (std::find(routines_.begin(), routines_.end(), handle.id) == routines_.end()) return;
    engine().scheduler().stop(handle);
}

void Component::stopAllRoutines() {
    auto ids = routines_; // stopping edits the list
    for (auto id : ids) engine().scheduler().stop(RoutineHandle{id});
}

} // namespace engine
