/*
 * Finds a field by searching the flat answer for the text of its quoted name and colon, then reads
 * the value right behind it without parsing the JSON around it. The readers share one search and
 * differ in the test they put to the value, so a value of the wrong kind is passed over.
 */
#include "answer_fields.h"

#include <cctype>

namespace gw::test {

namespace {

/// Offers where the value of every `"name":` of the answer starts to `take`, until it
/// accepts one (a later field of the same name may hold the expected kind of value).
template <typename Take>
bool eachValue(const std::string& answer, const std::string& name, Take take) {
    const std::string key = "\"" + name + "\":";
    for (std::size_t at = answer.find(key); at != std::string::npos;
         at = answer.find(key, at + 1)) {
        // The position equals the answer's size when the key ends the text, so `take` has to check
        // the bound before it reads.
        if (take(at + key.size())) return true;
    }
    return false;
}

}  // namespace

std::string stringField(const std::string& answer, const std::string& name) {
    std::string out;
    eachValue(answer, name, [&](std::size_t at) {
        if (at >= answer.size() || answer[at] != '"') return false;
        const std::size_t end = answer.find('"', at + 1);
        if (end == std::string::npos) return false;
        out = answer.substr(at + 1, end - at - 1);
        return true;
    });
    return out;
}

std::optional<long long> intField(const std::string& answer, const std::string& name) {
    std::optional<long long> out;
    eachValue(answer, name, [&](std::size_t at) {
        // A minus sign counts only with a digit behind it: `-12,` is cut at the comma and gives
        // -12. If the digits end the answer, substr clips the oversized length.
        const std::size_t digits = at < answer.size() && answer[at] == '-' ? at + 1 : at;
        if (digits >= answer.size() || !std::isdigit(static_cast<unsigned char>(answer[digits])))
            return false;
        out = std::stoll(answer.substr(at, answer.find_first_not_of("0123456789", digits) - at));
        return true;
    });
    return out;
}

std::string arrayText(const std::string& answer, const std::string& name) {
    std::string out;
    eachValue(answer, name, [&](std::size_t at) {
        if (at >= answer.size() || answer[at] != '[') return false;
        const std::size_t end = answer.find(']', at);
        if (end == std::string::npos) return false;
        out = answer.substr(at, end - at + 1);
        return true;
    });
    return out;
}

bool numberList(const std::string& answer, const std::string& name, std::size_t count, float* out) {
    return eachValue(answer, name, [&](std::size_t at) {
        if (at >= answer.size() || answer[at] != '[') return false;
        ++at;
        for (std::size_t i = 0; i < count; ++i) {
            const std::size_t end = answer.find_first_not_of("+-0123456789.e", at);
            if (end == std::string::npos || end == at) return false;
            out[i] = std::stof(answer.substr(at, end - at));
            // Holds the list to exactly `count` entries: with count 2, `[3,4]` passes and
            // `[3,4,5]` fails at its second comma. By then `out` may already hold the earlier
            // numbers.
            if (answer[end] != (i + 1 == count ? ']' : ',')) return false;
            at = end + 1;
        }
        return true;
    });
}

}  // namespace gw::test
