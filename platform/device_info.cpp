#include "platform/device_info.h"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <iterator>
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

// Reads what can be read: an editor's byte-order mark and white space around the identifier
// (a Windows line end, a blank line before it) are not damage. Only a small regular file is
// read; anything else gives "".
std::string readIdentifier(const std::filesystem::path& file) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(file, ec) || std::filesystem::file_size(file, ec) > 4096)
        return {};
    std::ifstream in(file, std::ios::binary);
    std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (text.starts_with("\xEF\xBB\xBF")) text.erase(0, 3);
    const auto isSpace = [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; };
    // The first line that holds anything, as the game writes it.
    const auto first = std::find_if_not(text.begin(), text.end(), isSpace);
    const auto end = std::find(first, text.end(), '\n');
    std::string line(first, end);
    while (!line.empty() && isSpace(line.back())) line.pop_back();
    return line;
}

// The damaged file is kept beside the data for whoever wants to look at it.
void setAside(const std::filesystem::path& file) {
    const std::time_t now = std::time(nullptr);
    char stamp[32];
    std::tm utc{};
    gmtime_r(&now, &utc);
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &utc);
    std::filesystem::path aside = file;
    aside += std::string("-damaged-") + stamp;
    std::error_code ec;
    std::filesystem::rename(file, aside, ec);
    if (ec) {
        spdlog::warn("{} cannot be set aside as {} ({}); removing it", file.string(),
                     aside.string(), ec.message());
        std::filesystem::remove(file, ec);
    } else {
        spdlog::warn("{} does not hold a device identifier; kept as {}", file.string(),
                     aside.string());
    }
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
    bool replaced = false;
    if (std::filesystem::exists(std::filesystem::symlink_status(file, ec))) {
        std::string id = readIdentifier(file);
        if (isValidIdentifier(id)) return {id, {}};
        setAside(file);
        replaced = true;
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
    return {kept, {}, replaced};
}

}  // namespace gw
