/*
 * Produces the readable names of types and values that error messages show. The value printers
 * switch on the same ValueType tags, and typeOf picks the branch, so each std::get reads the
 * alternative the variant holds.
 */
#include "engine/object.h"
#include "engine/values.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>

namespace engine {

std::string demangle(const char* mangled) {
    int status = 0;
    // The demangler allocates its result with malloc, hence std::free as the deleter.
    std::unique_ptr<char, void (*)(void*)> out(abi::__cxa_demangle(mangled, nullptr, nullptr, &status), std::free);
    std::string name = status == 0 && out ? out.get() : mangled;
    // Our types are reported without their namespaces: "SoundManager", not "profile::SoundManager".
    if (auto pos = name.rfind("::"); pos != std::string::npos && name.find('<') == std::string::npos)
        name = name.substr(pos + 2);
    return name;
}

const char* toString(ValueType t) {
    switch (t) {
    case ValueType::None: return "none";
    case ValueType::Bool: return "bool";
    case ValueType::Int: return "int";
    case ValueType::Float: return "float";
    case ValueType::String: return "string";
    }
    return "?";
}

std::string describe(const Value& v) {
    switch (typeOf(v)) {
    case ValueType::None: return "none";
    case ValueType::Bool: return std::get<bool>(v) ? "true" : "false";
    case ValueType::Int: return std::to_string(std::get<int>(v));
    case ValueType::Float: return std::to_string(std::get<float>(v));
    // Quotes tell the string "5" from the int 5 in a message.
    case ValueType::String: return '"' + std::get<std::string>(v) + '"';
    }
    return "?";
}

} // namespace engine
