#include "engine/operations.h"

#include "engine/component.h"
#include "engine/engine.h"

namespace engine {

namespace {
std::string signature(const Operation& op) {
    std::string s = op.fullName + "(";
    for (std::size_t i = 0; i < op.params.size(); ++i) {
        if (i) s += ", ";
        s += toString(op.params[i]);
    }
    return s + ")";
}

bool accepts(ValueType param, ValueType arg) {
    return param == arg || (param == ValueType::Float && arg == ValueType::Int);
}

std::pair<std::string_view, std::string_view> split(std::string_view fullName) {
    const auto dot = fullName.find('.');
    if (dot == std::string_view::npos || dot == 0 || dot + 1 == fullName.size())
        throw OperationError("operation names are Type.Operation, got '" + std::string(fullName) + "'");
    return {fullName.substr(0, dot), fullName.substr(dot + 1)};
}
} // namespace

void Operations::checkArgs(const Operation& op, std::span<const Value> args) {
    if (args.size() != op.params.size())
        throw OperationError(signature(op) + " takes " + std::to_string(op.params.size()) + " argument" +
                             (op.params.size() == 1 ? "" : "s") + ", got " + std::to_string(args.size()));
    for (std::size_t i = 0; i < args.size(); ++i)
        if (!accepts(op.params[i], typeOf(args[i])))
            throw OperationError(signature(op) + ": argument " + std::to_string(i + 1) + " must be " +
                                 toString(op.params[i]) + ", got " + describe(args[i]));
}

void Operations::registerType(std::type_index key, std::string name, std::function<Component*(Engine&)> findFirst) {
    auto& info = types_[key];
    info.name = name;
    info.findFirst = std::move(findFirst);
    byName_.insert_or_assign(std::move(name), key);
}

void Operations::setParent(std::type_index child, std::type_index base) { types_.at(child).parent = base; }

void Operations::add(std::type_index key, std::string_view name, std::vector<ValueType> params, bool isStatic,
                     std::function<Value(Component*, std::span<const Value>)> fn) {
    auto& info = types_.at(key);
    Operation op{info.name + "." + std::string(name), std::move(params), isStatic, std::move(fn)};
    info.ops.emplace(std::string(name), std::move(op));
}

void Operations::addStatic(std::string_view fullName, std::vector<ValueType> params,
                           std::function<Value(Component*, std::span<const Value>)> fn) {
    split(fullName);
    statics_.emplace(std::string(fullName), Operation{std::string(fullName), std::move(params), true, std::move(fn)});
}

const Operation* Operations::lookup(std::type_index key, std::string_view name, std::size_t arity,
                                    bool& nameSeen) const {
    for (auto it = types_.find(key); it != types_.end(); it = types_.find(it->second.parent)) {
        auto [first, last] = it->second.ops.equal_range(name);
        for (auto op = first; op != last; ++op) {
            nameSeen = true;
            if (op->second.params.size() == arity) return &op->second;
        }
        if (first != last) return &first->second; // right name, wrong arity: report against it
    }
    return nullptr;
}

const Operation& Operations::find(const Component& self, std::string_view name, std::size_t arity) const {
    bool nameSeen = false;
    const Operation* op = lookup(std::type_index(typeid(self)), name, arity, nameSeen);
    if (!op) throw OperationError("no operation '" + std::string(name) + "' on " + typeNameOf(self));
    if (op->params.size() != arity) {
        std::vector<Value> none(arity);
        checkArgs(*op, none); // throws with the expected signature
    }
    return *op;
}

Value Operations::callOn(Component& self, std::string_view name, std::span<const Value> args) const {
    const Operation& op = find(self, name, args.size());
    checkArgs(op, args);
    return op.fn(&self, args);
}

Value Operations::call(Engine& engine, std::string_view fullName, std::span<const Value> args) const {
    auto [typeName, opName] = split(fullName);
    auto [first, last] = statics_.equal_range(fullName);
    if (first != last) {
        const Operation* chosen = &first->second;
        for (auto it = first; it != last; ++it)
            if (it->second.params.size() == args.size()) chosen = &it->second;
        checkArgs(*chosen, args);
        return chosen->fn(nullptr, args);
    }
    auto type = byName_.find(typeName);
    if (type == byName_.end()) throw OperationError("unknown operation '" + std::string(fullName) + "'");
    const TypeInfo& info = types_.at(type->second);
    bool nameSeen = false;
    const Operation* op = lookup(type->second, opName, args.size(), nameSeen);
    if (!op) throw OperationError("unknown operation '" + std::string(fullName) + "'");
    checkArgs(*op, args);
    Component* target = info.findFirst(engine);
    if (!target) throw OperationError("no live " + info.name + " for " + std::string(fullName));
    return op->fn(target, args);
}

std::string Operations::typeNameOf(const Component& c) const {
    auto it = types_.find(std::type_index(typeid(c)));
    return it != types_.end() ? it->second.name : demangle(typeid(c).name());
}

bool Operations::hasType(std::string_view typeName) const { return byName_.find(typeName) != byName_.end(); }

} // namespace engine
