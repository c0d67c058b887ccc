/*
 * Keeps two tables of callable operations, one per component type and one for statics, and runs
 * entries from them by name. Registration goes through registerType and then add for components,
 * or through addStatic alone, and refuses duplicates across both tables. A call picks an overload
 * by argument count, checks the argument types, and only then invokes the stored function.
 * Failures surface as OperationError, most of them quoting the full name or the signature.
 */
#include "engine/operations.h"

#include "engine/component.h"
#include "engine/engine.h"
#include "engine/log.h"

#include <algorithm>

namespace engine {

namespace {
// Gives the declared form for error texts, such as "Door.Open(int, float)".
std::string signature(const Operation& op) {
    std::string s = op.fullName + "(";
    for (std::size_t i = 0; i < op.params.size(); ++i) {
        if (i) s += ", ";
        s += toString(op.params[i]);
    }
    return s + ")";
}

// Widening goes one way: an int argument fits a float parameter, and fromValue converts it when
// the call is made, but a float is refused for an int.
bool accepts(ValueType param, ValueType arg) {
    return param == arg || (param == ValueType::Float && arg == ValueType::Int);
}

// Cuts at the first dot, so "A.B.C" yields "A" and "B.C", while "A", ".B" and "A." throw. The
// views point into the caller's text and are valid only as long as it is.
std::pair<std::string_view, std::string_view> split(std::string_view fullName) {
    const auto dot = fullName.find('.');
    if (dot == std::string_view::npos || dot == 0 || dot + 1 == fullName.size())
        throw OperationError("operation names are Type.Operation, got '" + std::string(fullName) + "'");
    return {fullName.substr(0, dot), fullName.substr(dot + 1)};
}

OperationError wrongArity(const Operation& op, std::size_t got) {
    return OperationError(signature(op) + " takes " + std::to_string(op.params.size()) + " argument" +
                          (op.params.size() == 1 ? "" : "s") + ", got " + std::to_string(got));
}
} // namespace

void Operations::checkArgs(const Operation& op, std::span<const Value> args) {
    // The counts must agree before the loop, which uses one index for both sequences.
    if (args.size() != op.params.size()) throw wrongArity(op, args.size());
    for (std::size_t i = 0; i < args.size(); ++i)
        if (!accepts(op.params[i], typeOf(args[i])))
            throw OperationError(signature(op) + ": argument " + std::to_string(i + 1) + " must be " +
                                 toString(op.params[i]) + ", got " + describe(args[i]));
}

void Operations::registerType(std::type_index key, std::string name, std::function<Component*(Engine&)> findFirst) {
    // A known key with the same name keeps its first findFirst and its operations; the arguments
    // of the repeated call are dropped.
    if (auto it = types_.find(key); it != types_.end()) {
        if (it->second.name != name)
            throw OperationError("one component type registered as '" + it->second.name + "' and as '" + name + "'");
        return; // more operations of a type already registered
    }
    // Calls by name find the type through byName_, so a name can lead to one key only.
    if (byName_.find(name) != byName_.end())
        throw OperationError("two component types registered as '" + name + "'");
    TypeInfo info;
    // Copied, not moved, since `name` is still needed as the key of byName_ below.
    info.name = name;
    info.findFirst = std::move(findFirst);
    types_.emplace(key, std::move(info));
    byName_.emplace(std::move(name), key);
}

namespace {
bool hasArity(const std::multimap<std::string, Operation, std::less<>>& ops, std::string_view name,
              std::size_t arity) {
    auto [first, last] = ops.equal_range(name);
    return std::any_of(first, last, [&](const auto& entry) { return entry.second.params.size() == arity; });
}

OperationError registeredTwice(const std::string& fullName, std::size_t arity) {
    return OperationError(fullName + " with " + std::to_string(arity) + " argument" + (arity == 1 ? "" : "s") +
                          " is registered twice");
}
} // namespace

void Operations::add(std::type_index key, std::string_view name, std::vector<ValueType> params, bool isStatic,
                     std::function<Value(Component*, std::span<const Value>)> fn) {
    // Requires an earlier registerType for this key; at() throws std::out_of_range otherwise.
    auto& info = types_.at(key);
    std::string fullName = info.name + "." + std::string(name);
    // Component and static operations share one space of full name plus arity. addStatic makes the
    // mirror check, so a clash is caught whichever side registers first.
    if (hasArity(info.ops, name, params.size()) || hasArity(statics_, fullName, params.size()))
        throw registeredTwice(fullName, params.size());
    info.ops.emplace(std::string(name), Operation{std::move(fullName), std::move(params), isStatic, std::move(fn)});
}

void Operations::addStatic(std::string_view fullName, std::vector<ValueType> params,
                           std::function<Value(Component*, std::span<const Value>)> fn) {
    auto [typeName, opName] = split(fullName);
    bool taken = hasArity(statics_, fullName, params.size());
    // The component type may not be registered yet, in which case only statics can clash for now.
    if (auto type = byName_.find(typeName); type != byName_.end())
        taken = taken || hasArity(types_.at(type->second).ops, opName, params.size());
    if (taken) throw registeredTwice(std::string(fullName), params.size());
    // Lets hasType recognise a class that has static operations but no component type.
    staticTypes_.emplace(typeName);
    statics_.emplace(std::string(fullName), Operation{std::string(fullName), std::move(params), true, std::move(fn)});
}

// With overloads of one and two arguments, asking for three returns the first of them, so callers
// must still compare the count. The pointer refers to a map element and stays valid when further
// operations are added.
const Operation* Operations::lookup(const TypeInfo& info, std::string_view name, std::size_t arity) {
    auto [first, last] = info.ops.equal_range(name);
    for (auto op = first; op != last; ++op)
        if (op->second.params.size() == arity) return &op->second;
    return first != last ? &first->second : nullptr;
}

const Operation& Operations::find(const Component& self, std::string_view name, std::size_t arity) const {
    // typeid on the reference gives the dynamic type, and the match is exact: operations
    // registered for a base class are not searched.
    auto type = types_.find(std::type_index(typeid(self)));
    const Operation* op = type != types_.end() ? lookup(type->second, name, arity) : nullptr;
    if (!op) throw OperationError("no operation '" + std::string(name) + "' on " + typeNameOf(self));
    if (op->params.size() != arity) throw wrongArity(*op, arity);
    return *op;
}

Value Operations::callOn(Component& self, std::string_view name, std::span<const Value> args) const {
    const Operation& op = find(self, name, args.size());
    checkArgs(op, args);
    return op.fn(&self, args);
}

// Statics are tried first; the component table is consulted only when no static has this full
// name.
Value Operations::call(Engine& engine, std::string_view fullName, std::span<const Value> args) const {
    auto [typeName, opName] = split(fullName);
    auto [first, last] = statics_.equal_range(fullName);
    if (first != last) {
        // Starts as a fallback: if no overload has the right count, checkArgs reports the mismatch
        // against this one. Arity is unique per name, so the loop finds at most one match.
        const Operation* chosen = &first->second;
        for (auto it = first; it != last; ++it)
            if (it->second.params.size() == args.size()) chosen = &it->second;
        checkArgs(*chosen, args);
        return chosen->fn(nullptr, args);
    }
    auto type = byName_.find(typeName);
    if (type == byName_.end()) {
        // The name already missed byName_, so true here means the class is known through its
        // statics alone.
        if (!expectType(typeName))
            throw OperationError("unknown operation '" + std::string(fullName) + "': no type '" +
                                 std::string(typeName) + "' is registered");
        throw OperationError("unknown operation '" + std::string(fullName) + "'"); // a class of statics only
    }
    const TypeInfo& info = types_.at(type->second);
    const Operation* op = lookup(info, opName, args.size());
    if (!op) throw OperationError("unknown operation '" + std::string(fullName) + "'");
    // Done before the search for an instance, so a wrong argument list is reported even when no
    // object of the type is live.
    checkArgs(*op, args);
    Component* target = info.findFirst(engine);
    if (!target) throw OperationError("no live " + info.name + " for " + std::string(fullName));
    return op->fn(target, args);
}

std::string Operations::typeNameOf(const Component& c) const {
    auto it = types_.find(std::type_index(typeid(c)));
    return it != types_.end() ? it->second.name : demangle(typeid(c).name());
}

bool Operations::hasType(std::string_view typeName) const {
    return byName_.find(typeName) != byName_.end() || staticTypes_.find(typeName) != staticTypes_.end();
}

bool Operations::expectType(std::string_view typeName) const {
    if (hasType(typeName)) return true;
    // The set is mutable so that const lookups can remember which names were already reported;
    // repeated calls still return false, without another warning.
    if (unknownTypesLogged_.find(typeName) == unknownTypesLogged_.end()) {
        unknownTypesLogged_.emplace(typeName);
        log_.warning("no type '" + std::string(typeName) +
                     "' is registered for calls by name: a misspelt name, or its library's operations are not "
                     "registered");
    }
    return false;
}

} // namespace engine
