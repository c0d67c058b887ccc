#pragma once
// Operations by name: every operation that a button, a delayed call or the driver can reach is registered
// for its component type ("UIManagerObject.ShowPauseMenu") or as a static operation of a class
// ("PrefsManager.UnLockAllVehicle"). Arguments are converted and checked against the declared parameter
// types; an unknown name or a wrong argument list is an OperationError with a text that says which.
// Registering "Type.Name" twice with the same number of arguments is an OperationError at registration
// (overloads by arity are fine), so a library registered twice fails loudly instead of first-wins.
#include "engine/values.h"

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <tuple>
#include <typeindex>
#include <type_traits>
#include <unordered_map>
#include <vector>

namespace engine {

class Component;
class Engine;
class Log;

class OperationError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct Operation {
    std::string fullName; // "Type.Name"
    std::vector<ValueType> params;
    bool isStatic = false;
    // `self` is null for static operations; `args` have already been checked against `params`.
    std::function<Value(Component* self, std::span<const Value> args)> fn;
};

namespace detail {
template <class T>
constexpr ValueType valueTypeOf() {
    using U = std::remove_cvref_t<T>;
    if constexpr (std::is_same_v<U, bool>) return ValueType::Bool;
    else if constexpr (std::is_same_v<U, int>) return ValueType::Int;
    else if constexpr (std::is_same_v<U, float>) return ValueType::Float;
    else if constexpr (std::is_same_v<U, std::string> || std::is_same_v<U, std::string_view>)
        return ValueType::String;
    else static_assert(sizeof(U) == 0, "operation parameters are bool, int, float or string");
}

template <class T>
std::remove_cvref_t<T> fromValue(const Value& v) {
    using U = std::remove_cvref_t<T>;
    if constexpr (std::is_same_v<U, float>) {
        if (auto* i = std::get_if<int>(&v)) return static_cast<float>(*i);
        return std::get<float>(v);
    } else if constexpr (std::is_same_v<U, std::string_view>) {
        return std::get<std::string>(v);
    } else {
        return std::get<U>(v);
    }
}

template <class R>
Value toValue(R&& r) {
    using U = std::remove_cvref_t<R>;
    if constexpr (std::is_same_v<U, double>) return static_cast<float>(r);
    else return Value(std::forward<R>(r));
}

template <class R, class... A, class F, std::size_t... I>
Value callWith(F&& f, std::span<const Value> args, std::index_sequence<I...>) {
    if constexpr (std::is_void_v<R>) {
        f(fromValue<A>(args[I])...);
        return {};
    } else {
        return toValue(f(fromValue<A>(args[I])...));
    }
}
} // namespace detail

class Operations {
public:
    // `log` hears of calls to types that are not registered; it must outlive the table.
    explicit Operations(Log& log) : log_(log) {}

    // Binds operations of one component type; obtained from Operations::type<T>(name).
    template <class T>
    class Binder {
    public:
        template <class R, class C, class... A>
        Binder& op(std::string_view name, R (C::*method)(A...)) {
            return bind<R, A...>(name, [method](T* obj, auto&&... xs) -> R {
                return (obj->*method)(std::forward<decltype(xs)>(xs)...);
            });
        }
        template <class R, class C, class... A>
        Binder& op(std::string_view name, R (C::*method)(A...) const) {
            return bind<R, A...>(name, [method](T* obj, auto&&... xs) -> R {
                return (obj->*method)(std::forward<decltype(xs)>(xs)...);
            });
        }
    private:
        friend class Operations;
        template <class R, class... A, class F>
        Binder& bind(std::string_view name, F f) {
            static_assert(std::is_base_of_v<Component, T>);
            ops_->add(key_, name, {detail::valueTypeOf<A>()...}, false,
                      [f](Component* self, std::span<const Value> args) -> Value {
                          T* obj = static_cast<T*>(self);
                          return detail::callWith<R, A...>([&](auto&&... xs) -> R { return f(obj, xs...); },
                                                           args, std::index_sequence_for<A...>{});
                      });
            return *this;
        }
        Binder(Operations* ops, std::type_index key) : ops_(ops), key_(key) {}
        Operations* ops_;
        std::type_index key_;
    };

    // Registers component type T under `typeName` (the name the driver and the scenes use). Naming a
    // registered type again adds to it; one name for two types, or two names for one, is an OperationError.
    template <class T>
    Binder<T> type(std::string typeName);

    // Registers a static operation "Type.Name" bound to a free or static function; an OperationError when
    // "Type.Name" with that arity is already registered (static or on a component type).
    template <class R, class... A>
    void staticOp(std::string_view fullName, R (*fn)(A...)) {
        addStatic(fullName, {detail::valueTypeOf<A>()...}, [fn](Component*, std::span<const Value> args) -> Value {
            return detail::callWith<R, A...>(fn, args, std::index_sequence_for<A...>{});
        });
    }

    // The operation `name` of `self`'s type taking `arity` arguments; throws OperationError.
    const Operation& find(const Component& self, std::string_view name, std::size_t arity) const;
    // Runs operation `name` on `self`.
    Value callOn(Component& self, std::string_view name, std::span<const Value> args) const;
    // Runs "Type.Name": a static operation, or the operation on the first live instance of Type in `engine`.
    // A Type that is not registered at all is also logged, once per name (see expectType).
    Value call(Engine& engine, std::string_view fullName, std::span<const Value> args) const;

    // Registered name of the dynamic type of `c`, or its C++ type name when it was not registered.
    std::string typeNameOf(const Component& c) const;
    // A component type or a class of static operations registered under `typeName`.
    bool hasType(std::string_view typeName) const;
    // hasType for callers about to reach `typeName` by name: a name that is not registered is logged as a
    // warning the first time it is asked for, so a misspelt name does not pass for an absent object.
    bool expectType(std::string_view typeName) const;

    // Checks `args` against `op`'s parameters (int is accepted for float); throws OperationError.
    static void checkArgs(const Operation& op, std::span<const Value> args);

private:
    struct TypeInfo {
        std::string name;
        std::function<Component*(Engine&)> findFirst;
        std::multimap<std::string, Operation, std::less<>> ops;
    };

    void add(std::type_index key, std::string_view name, std::vector<ValueType> params, bool isStatic,
             std::function<Value(Component*, std::span<const Value>)> fn);
    void addStatic(std::string_view fullName, std::vector<ValueType> params,
                   std::function<Value(Component*, std::span<const Value>)> fn);
    void registerType(std::type_index key, std::string name, std::function<Component*(Engine&)> findFirst);
    // The overload of `name` taking `arity` arguments, else any overload of `name` (to report the arity
    // against), else null.
    static const Operation* lookup(const TypeInfo& info, std::string_view name, std::size_t arity);

    Log& log_;
    std::unordered_map<std::type_index, TypeInfo> types_;
    std::map<std::string, std::type_index, std::less<>> byName_;
    std::multimap<std::string, Operation, std::less<>> statics_;
    std::set<std::string, std::less<>> staticTypes_; // classes with static operations
    mutable std::set<std::string, std::less<>> unknownTypesLogged_;
};

} // namespace engine
