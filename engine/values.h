#pragma once
// Argument and result values of operations reached by name (buttons, delayed calls, the driver).
#include <string>
#include <variant>

namespace engine {

using Value = std::variant<std::monostate, bool, int, float, std::string>;

enum class ValueType { None, Bool, Int, Float, String };

inline ValueType typeOf(const Value& v) { return static_cast<ValueType>(v.index()); }
const char* toString(ValueType t);
std::string describe(const Value& v);

} // namespace engine
