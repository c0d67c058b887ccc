#pragma once
// The message a parse of `text` is refused with, or "" when it is accepted: for tables of bad data files.
#include <string>

namespace testing_support {

template <class Error, class Parse>
std::string refusal(Parse parse, const std::string& text, const char* file) {
    try {
        parse(text, file);
    } catch (const Error& e) {
        return e.what();
    }
    return "";
}

} // namespace testing_support
