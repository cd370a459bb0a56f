// The page's saved-data store: the same KeyValueStore, its values in memory. Every committed
// write hands the whole store (with the device identifier) to the page as one text, so one
// hashed save is one write of the page's storage and a closed tab loses nothing committed.
// A write the page refuses keeps the values in memory, so play goes on; its result says why.
#include <spdlog/spdlog.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <random>
#include <string>

#include "platform/data_directory.h"
#include "platform/device_info.h"
#include "platform/key_value_store.h"
#include "platform/page_storage.h"

namespace gw {

// ---- The page's storage ---------------------------------------------------------------------

namespace page_storage {
namespace {
// These three are shared by the whole process. setLoaded must run before KeyValueStore::open,
// which reads the state and text; with nothing set, open sees stored and an empty text and starts
// an empty profile.
State loaded = State::stored;
std::string loadedData;
std::function<State(std::string_view)> writer;
}  // namespace

void setLoaded(State state, std::string text) {
    loaded = state;
    loadedData = std::move(text);
}
State loadedState() { return loaded; }
const std::string& loadedText() { return loadedData; }
void setWriter(std::function<State(std::string_view)> write) { writer = std::move(write); }
State write(std::string_view text) { return writer ? writer(text) : State::stored; }
}  // namespace page_storage

namespace {

// The first line of the stored text. decode wants exactly this line, so text saved under any other
// header is reported as corrupt.
constexpr std::string_view kHeader = "gallowind-store 1";
constexpr std::string_view kPlace = "the browser's storage";

// The device identifier lives in the same text as the values it seals.
std::string deviceIdentifier;

// Leaves no raw tab or newline in the output, because encode uses those two to end a key and a
// line. The backslash is escaped as well, so that a backslash followed by "t" in a value does not
// come back as a tab.
void escapeInto(std::string& out, std::string_view text) {
    for (const char c : text) {
        if (c == '\\') {
            out += "\\\\";
        } else if (c == '\t') {
            out += "\\t";
        } else if (c == '\n') {
            out += "\\n";
        } else {
            out += c;
        }
    }
}

// Undoes escapeInto in one pass from the left, so an escaped backslash followed by "n" gives a
// backslash and the letter, not a newline. An unknown escape yields its second character, and a
// lone backslash at the end is kept.
std::string unescape(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\' && i + 1 < text.size()) {
            const char c = text[++i];
            out += c == 't' ? '\t' : c == 'n' ? '\n' : c;
        } else {
            out += text[i];
        }
    }
    return out;
}

// "gallowind-store 1", "device ID", then one line per key: "i|f|s KEY<TAB>VALUE".
std::string encode(const KeyValueStore::Values& values) {
    std::string out(kHeader);
    out += "\ndevice ";
    out += deviceIdentifier;
    out += '\n';
    // The hash map has no fixed order, so sorting by key makes equal contents give equal text. The
    // views and pointers refer into `values`, which outlives this map.
    std::map<std::string_view, const KeyValueStore::Value*> sorted;
    for (const auto& [key, value] : values) sorted.emplace(key, &value);
    for (const auto& [key, value] : sorted) {
        if (const int* i = std::get_if<int>(value)) {
            out += "i ";
            escapeInto(out, key);
            out += '\t' + std::to_string(*i);
        } else if (const float* f = std::get_if<float>(value)) {
            // Nine significant digits are enough for strtof to give back the same float: 0.1f is
            // written as 0.100000001.
            char number[32];
            std::snprintf(number, sizeof number, "%.9g", static_cast<double>(*f));
            out += "f ";
            escapeInto(out, key);
            out += '\t';
            out += number;
        } else {
            out += "s ";
            escapeInto(out, key);
            out += '\t';
            escapeInto(out, std::get<std::string>(*value));
        }
        out += '\n';
    }
    return out;
}

// Reads the text encode writes and returns false at the first line that does not fit. `values` and
// `device` may then be partly filled, so the caller has to discard them. A key that occurs twice
// keeps its last value.
bool decode(std::string_view text, KeyValueStore::Values& values, std::string& device) {
    std::size_t at = 0;
    // Gives the next line without its newline. The final newline starts no extra empty line, and a
    // last line without one is still read.
    auto line = [&](std::string_view& out) {
        if (at >= text.size()) return false;
        const std::size_t end = text.find('\n', at);
        out = text.substr(at, end == std::string_view::npos ? text.size() - at : end - at);
        at = end == std::string_view::npos ? text.size() : end + 1;
        return true;
    };
    std::string_view l;
    if (!line(l) || l != kHeader) return false;
    if (!line(l) || !l.starts_with("device ")) return false;
    device = std::string(l.substr(7));
    while (line(l)) {
        // Escaped keys hold no raw tab, so the first tab ends the key. In "i score<TAB>5" the tab
        // is at 7, the key is the 5 characters from 2, and the value is "5".
        const std::size_t tab = l.find('\t');
        if (l.size() < 2 || l[1] != ' ' || tab == std::string_view::npos) return false;
        std::string key = unescape(l.substr(2, tab - 2));
        const std::string value = unescape(l.substr(tab + 1));
        char* end = nullptr;
        switch (l[0]) {
            case 'i': {
                const long n = std::strtol(value.c_str(), &end, 10);
                // Both tests are needed: for an empty text strtol stops at once on the terminating
                // zero, which would look like a fully read number. The same holds for strtof
                // below.
                if (value.empty() || *end != '\0') return false;
                values[key] = static_cast<int>(n);
                break;
            }
            case 'f': {
                const float f = std::strtof(value.c_str(), &end);
                if (value.empty() || *end != '\0') return false;
                values[key] = f;
                break;
            }
            case 's':
                values[key] = value;
                break;
            default:
                return false;
        }
    }
    return true;
}

// 32 hexadecimal digits carry 128 random bits, 4 from each draw.
std::string newIdentifier() {
    std::random_device random;
    static constexpr char kHex[] = "0123456789abcdef";
    std::string id;
    for (int i = 0; i < 32; ++i) id += kHex[random() % 16];
    return id;
}

}  // namespace

// Defined here because the header only declares it. `saved` works as a stack with the outermost
// Transaction at the bottom, and its size moves in step with depth_.
struct KeyValueStore::Memory {
    Values values;
    std::vector<Values> saved;  // the values when each open Transaction began
};

// ---- Opening --------------------------------------------------------------------------------

KeyValueStore::OpenResult KeyValueStore::open(const std::filesystem::path& file, Durability) {
    using page_storage::State;
    OpenResult out;
    const State state = page_storage::loadedState();
    if (state == State::blocked) {
        out.result = {StoreStatus::cannotOpen,
                      "This browser keeps no saved data for the game (a private window, or "
                      "storage is turned off)."};
        return out;
    }
    if (state == State::cleared) {
        out.result = {StoreStatus::cannotOpen,
                      "The browser has deleted the game's saved data from this device."};
        return out;
    }
    auto* memory = new Memory;
    // The identifier is a global, so one left by an earlier open is dropped before decode fills it
    // from this text.
    deviceIdentifier.clear();
    const std::string& text = page_storage::loadedText();
    // An empty text is a new profile, not damage: the store starts without values and the
    // identifier stays empty until loadOrCreateDeviceIdentifier makes one.
    if (!text.empty() && !decode(text, memory->values, deviceIdentifier)) {
        delete memory;
        out.result = {StoreStatus::corrupt, "The saved data in the browser's storage is damaged."};
        return out;
    }
    // The constructor is private, so std::make_unique cannot reach it. There is no database here:
    // db_ stays null, the file is kept only as path(), and the store owns `memory` from the next
    // line on.
    out.store.reset(new KeyValueStore(file, nullptr));
    out.store->memory_ = memory;
    return out;
}

KeyValueStore::KeyValueStore(std::filesystem::path path, sqlite3* db)
    : path_(std::move(path)), db_(db) {}

KeyValueStore::~KeyValueStore() { delete memory_; }

// ---- Reads ----------------------------------------------------------------------------------

int KeyValueStore::getInt(std::string_view key, int defaultValue) const {
    // The map has no lookup by string_view, hence the temporary string. get_if gives null for
    // another type and nothing is converted, so a key holding the float 3.0 gives the default here
    // while hasKey says true.
    const auto it = memory_->values.find(std::string(key));
    const int* v = it == memory_->values.end() ? nullptr : std::get_if<int>(&it->second);
    return v ? *v : defaultValue;
}

float KeyValueStore::getFloat(std::string_view key, float defaultValue) const {
    const auto it = memory_->values.find(std::string(key));
    const float* v = it == memory_->values.end() ? nullptr : std::get_if<float>(&it->second);
    return v ? *v : defaultValue;
}

std::string KeyValueStore::getString(std::string_view key, std::string_view defaultValue) const {
    const auto it = memory_->values.find(std::string(key));
    const std::string* v =
        it == memory_->values.end() ? nullptr : std::get_if<std::string>(&it->second);
    return v ? *v : std::string(defaultValue);
}

bool KeyValueStore::hasKey(std::string_view key) const {
    return memory_->values.count(std::string(key)) != 0;
}

int KeyValueStore::keyCount() const { return static_cast<int>(memory_->values.size()); }

KeyValueStore::Values KeyValueStore::snapshot() const { return memory_->values; }

// ---- Writes ---------------------------------------------------------------------------------

StoreResult KeyValueStore::heldResult() const {
    return {StoreStatus::writesHeld, "Writes to the saved data are held."};
}

StoreResult KeyValueStore::failure(StoreStatus status, std::string_view what) const {
    std::string message = "The saved data could not be written to " + std::string(kPlace) + " (" +
                          std::string(what) + ").";
    spdlog::error("{}", message);
    return {status, std::move(message)};
}

// Hands the whole store to the page once nothing is left open. Callers log what failed.
static StoreResult flush(const KeyValueStore::Values& values, int depth) {
    using page_storage::State;
    // Inside a Transaction a write changes only the memory and reports ok; whether the page took
    // it is known from the outermost commit.
    if (depth > 0) return {};
    switch (page_storage::write(encode(values))) {
        case State::stored:
            return {};
        case State::full:
            return {StoreStatus::writeFailed,
                    "The browser's storage for the game is full; progress is not saved."};
        case State::blocked:
        case State::cleared:
            break;
    }
    return {StoreStatus::writeFailed, "The browser does not let the game save its progress."};
}

StoreResult KeyValueStore::set(std::string_view key, const Value& value) {
    // The hold is tested before memory changes; otherwise a refused value would still be read back
    // and go out with a later flush.
    if (writesHeld_) return heldResult();
    memory_->values.insert_or_assign(std::string(key), value);
    return flush(memory_->values, depth_);
}

StoreResult KeyValueStore::setInt(std::string_view key, int value) { return set(key, value); }
StoreResult KeyValueStore::setFloat(std::string_view key, float value) { return set(key, value); }
StoreResult KeyValueStore::setString(std::string_view key, std::string_view value) {
    // A string_view does not convert to the variant by itself, so the text is copied into a
    // std::string first.
    return set(key, Value(std::string(value)));
}

StoreResult KeyValueStore::write(std::span<const Entry> entries) {
    if (writesHeld_) return heldResult();
    // All entries go in before the single flush, so the page never gets part of them. When a key
    // is repeated, the later entry wins.
    for (const Entry& e : entries) memory_->values.insert_or_assign(e.key, e.value);
    return flush(memory_->values, depth_);
}

StoreResult KeyValueStore::deleteKey(std::string_view key) {
    if (writesHeld_) return heldResult();
    memory_->values.erase(std::string(key));
    return flush(memory_->values, depth_);
}

StoreResult KeyValueStore::deleteAll() {
    if (writesHeld_) return heldResult();
    // The device identifier is not among the values, so it survives: the page then gets just the
    // header and the device line.
    memory_->values.clear();
    return flush(memory_->values, depth_);
}

// ---- Transactions ---------------------------------------------------------------------------

KeyValueStore::Transaction KeyValueStore::beginTransaction() {
    // Copies every value, so the cost of beginning grows with the size of the store. Transactions
    // must end in the reverse order of their beginning, since commit and rollback both take the
    // top copy.
    memory_->saved.push_back(memory_->values);
    ++depth_;
    return Transaction(this, {}, depth_);
}

KeyValueStore::Transaction::Transaction(KeyValueStore* store, StoreResult begin, int depth)
    : store_(store), begin_(std::move(begin)), depth_(depth) {}

KeyValueStore::Transaction::Transaction(Transaction&& other) noexcept
    : store_(other.store_),
      begin_(std::move(other.begin_)),
      depth_(other.depth_),
      done_(other.done_) {
    // The moved-from object must count as ended, or its destructor would roll back the transaction
    // that now belongs to the new one.
    other.done_ = true;
}

KeyValueStore::Transaction::~Transaction() {
    if (!done_) rollback();
}

StoreResult KeyValueStore::Transaction::commit() {
    if (done_) return {StoreStatus::writeFailed, "The transaction has already ended."};
    if (!begin_) {
        rollback();
        return begin_;
    }
    // Marked first, so the destructor does not roll back even when the page refuses the write.
    // Depth drops before flush: with two nested, the inner commit leaves 1 and writes nothing, the
    // outer leaves 0 and writes once.
    done_ = true;
    Memory& m = *store_->memory_;
    m.saved.pop_back();
    --store_->depth_;
    return flush(m.values, store_->depth_);
}

void KeyValueStore::Transaction::rollback() {
    done_ = true;
    Memory& m = *store_->memory_;
    if (m.saved.empty()) return;
    // Puts back the values from the beginning, which also undoes inner transactions already
    // committed. The page needs no call, as nothing was handed to it while depth_ was above 0.
    m.values = std::move(m.saved.back());
    m.saved.pop_back();
    --store_->depth_;
}

// ---- Maintenance ----------------------------------------------------------------------------

StoreResult KeyValueStore::backupTo(const std::filesystem::path&) const {
    return {StoreStatus::writeFailed, "The page's saved data has no backup copies."};
}

// ---- The saved data of the page -------------------------------------------------------------

std::filesystem::path defaultDataDirectory(const std::function<const char*(const char*)>&) {
    // The path is never used to reach a file in this build; it only gives the store its path().
    return "/";
}
std::filesystem::path defaultDataDirectory() { return "/"; }
StoreResult prepareDataDirectory(const std::filesystem::path&) { return {}; }

DeviceIdResult loadOrCreateDeviceIdentifier(const std::filesystem::path&) {
    // A new identifier is not written here; it goes out with the next flush, whose text always
    // carries it.
    if (deviceIdentifier.empty()) deviceIdentifier = newIdentifier();
    return {deviceIdentifier, {}, false};
}

SavedData openSavedData(const std::filesystem::path& dataDir, Durability durability) {
    SavedData out;
    auto opened = KeyValueStore::open(dataDir / kProfileFileName, durability);
    if (!opened.result) {
        out.result = opened.result;
        return out;
    }
    out.store = std::move(opened.store);
    // Must follow open, which clears the identifier and reads the stored one; asked for earlier, a
    // fresh one would be made and then lost.
    out.device.identifier = loadOrCreateDeviceIdentifier(dataDir).identifier;
    out.device.languageCode = deviceLanguageCode();
    return out;
}

}  // namespace gw
