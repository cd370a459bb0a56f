// The device's language from the POSIX locale; the page's module sets LANG from its launch
// options, so both builds read it here.
#include <cctype>
#include <cstdlib>

#include "platform/device_info.h"

namespace gw {

std::string languageCodeFromLocale(std::string_view locale) {
    std::string code;
    for (char c : locale) {
        if (!std::isalpha(static_cast<unsigned char>(c))) break;  // "_", ".", "@" end the language
        code += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    if (code == "c" || code == "posix" || code.size() < 2 || code.size() > 3) return {};
    return code;
}

std::string deviceLanguageCode(const std::function<const char*(const char*)>& getenv) {
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = getenv(name);
        if (value && *value) return languageCodeFromLocale(value);
    }
    return {};
}

std::string deviceLanguageCode() {
    return deviceLanguageCode([](const char* name) { return std::getenv(name); });
}

}  // namespace gw
