// Reading the driver's answers, which are flat JSON lines, with plain searches: a regular
// expression built per call cost more than the game's own answer in the sanitizer build.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

namespace gw::test {

/// The string field `name` of an answer, or "".
std::string stringField(const std::string& answer, const std::string& name);
/// The integer field `name` of an answer.
std::optional<long long> intField(const std::string& answer, const std::string& name);
/// The JSON array `name` of an answer as text ("[1,2]"), or "".
std::string arrayText(const std::string& answer, const std::string& name);
/// The list `name` of exactly `count` numbers ("[x,y]"), written to `out`; false when absent.
bool numberList(const std::string& answer, const std::string& name, std::size_t count, float* out);

}  // namespace gw::test
