#include "platform/device_info.h"

#include <spdlog/spdlog.h>

#include <cctype>
#include <cstdlib>
#include <fstream>
#include <random>

namespace gw {

namespace {

bool isValidIdentifier(std::string_view text) {
    if (text.empty() || text.size() > 128) return false;
    for (char c : text) {
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-') return false;
    }
    return true;
}

std::string readIdentifier(const std::filesystem::path& file) {
    std::ifstream in(file);
    std::string text;
    std::getline(in, text);
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.pop_back();
    return text;
}

std::string drawIdentifier() {
    std::random_device device;
    static constexpr char kHex[] = "0123456789abcdef";
    std::string id;
    for (int i = 0; i < 8; ++i) {
        unsigned word = device();
        for (int j = 0; j < 4; ++j, word >>= 4) id += kHex[word & 0xf];
    }
    return id;
}

}  // namespace

DeviceIdResult loadOrCreateDeviceIdentifier(const std::filesystem::path& dataDir) {
    const std::filesystem::path file = dataDir / kDeviceIdFileName;
    std::error_code ec;
    if (std::filesystem::exists(file, ec)) {
        std::string id = readIdentifier(file);
        if (isValidIdentifier(id)) return {id, {}};
        // A new identifier makes a hashed profile fail its check, which the player then sees.
        spdlog::warn("{} does not hold a device identifier; drawing a new one", file.string());
        std::filesystem::remove(file, ec);
    }

    // Write a private temporary file, then link it into place: the link fails when another
    // process got there first, and then both use its identifier.
    const std::string id = drawIdentifier();
    const std::filesystem::path temp = dataDir / (std::string(kDeviceIdFileName) + ".tmp-" + id);
    {
        std::ofstream out(temp, std::ios::trunc);
        out << id << '\n';
        out.flush();
        if (!out) {
            std::filesystem::remove(temp, ec);
            return {{},
                    {StoreStatus::cannotOpen, "The device identifier cannot be written to " +
                                                  file.string() +
                                                  ". Check that the folder can be written."}};
        }
    }
    std::filesystem::create_hard_link(temp, file, ec);
    std::filesystem::remove(temp, ec);
    std::string kept = readIdentifier(file);
    if (!isValidIdentifier(kept)) {
        return {{},
                {StoreStatus::cannotOpen,
                 "The device identifier in " + file.string() + " cannot be read."}};
    }
    return {kept, {}};
}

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
