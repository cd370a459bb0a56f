// Readable names for parameterised tests: a case's description ("tie of the first two")
// becomes its test name (TieOfTheFirstTwo) in place of /0. Pass it from a lambda to
// INSTANTIATE_TEST_SUITE_P: [](const auto& c) { return camelCase(c.param.what); } (not `info`:
// GoogleTest's macro has a parameter of that name).
#pragma once

#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <string_view>

namespace gw::test {

/// The words of a description joined in CamelCase; GoogleTest allows only letters, digits and
/// underscores.
inline std::string camelCase(std::string_view text) {
    std::string out;
    bool upper = true;
    for (const char c : text) {
        if (std::isalnum(static_cast<unsigned char>(c))) {
            out += upper ? static_cast<char>(std::toupper(static_cast<unsigned char>(c))) : c;
            upper = false;
        } else {
            upper = true;
        }
    }
    return out.empty() ? "Unnamed" : out;
}

}  // namespace gw::test
