#pragma once
// Base of everything that lives in a scene, and Ref<T>: the weak handle game code holds to other objects.
// A Ref tests false once its target has been destroyed (at the end of the frame of the Destroy call) or was
// never set, and its `->` then throws MissingReference instead of touching freed memory.
#include <memory>
#include <stdexcept>
#include <string>
#include <typeinfo>

namespace engine {

class MissingReference : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

std::string demangle(const char* mangled);
template <class T>
std::string typeName() {
    return demangle(typeid(T).name());
}

class Object : public std::enable_shared_from_this<Object> {
public:
    virtual ~Object() = default;
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    const std::string& name() const { return name_; }
    void setName(std::string name) { name_ = std::move(name); }

protected:
    Object() = default;
    std::string name_;
};

template <class T>
class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* target) { reset(target); }
    Ref(T& target) { reset(&target); }
    template <class U>
        requires std::is_convertible_v<U*, T*>
    Ref(const Ref<U>& other) : ptr_(other.weak()), assigned_(other.assigned()) {}

    explicit operator bool() const { return !ptr_.expired(); }
    // The target, or nullptr when destroyed or unset.
    T* get() const { return ptr_.lock().get(); }
    T* operator->() const { return checked(); }
    T& operator*() const { return *checked(); }

    void reset(T* target = nullptr) {
        assigned_ = target != nullptr;
        if (target) ptr_ = std::shared_ptr<T>(target->shared_from_this(), target);
        else ptr_.reset();
    }
    bool assigned() const { return assigned_; }
    const std::weak_ptr<T>& weak() const { return ptr_; }

    // Same target (two empty or destroyed Refs compare equal, as a destroyed object equals null).
    template <class U>
    bool operator==(const Ref<U>& other) const {
        return get() == other.get();
    }
    bool operator==(const T* other) const { return get() == other; }
    bool operator==(std::nullptr_t) const { return !*this; }

private:
    T* checked() const {
        T* target = ptr_.lock().get();
        if (!target) {
            throw MissingReference(assigned_
                                       ? "The object of type '" + typeName<T>() +
                                             "' has been destroyed but you are still trying to access it."
                                       : "The variable of type '" + typeName<T>() + "' has not been assigned.");
        }
        return target;
    }

    std::weak_ptr<T> ptr_;
    bool assigned_ = false;
};

} // namespace engine
