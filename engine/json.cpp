/*
 * Builds JSON text by appending to one string, with a single flag deciding where commas go.
 * Values, keys and opening brackets call comma() first; opening brackets and key() then clear the
 * flag so that what follows gets no comma, and closing brackets set it. Nesting is not tracked, so
 * callers must balance begin and end calls and write a key before each value in an object. Keys
 * and string values go through escape(), which also replaces malformed UTF-8.
 */
#include "engine/json.h"

#include <cmath>
#include <cstdio>

namespace gw {

void JsonWriter::comma() {
    if (needComma_) out_ += ',';
    needComma_ = true;
}

JsonWriter& JsonWriter::beginObject() {
    comma();
    out_ += '{';
    needComma_ = false;
    return *this;
}
JsonWriter& JsonWriter::endObject() {
    out_ += '}';
    // An empty object leaves the flag false from beginObject(), so without this the next sibling
    // would lose its comma.
    needComma_ = true;
    return *this;
}
JsonWriter& JsonWriter::beginArray() {
    comma();
    out_ += '[';
    needComma_ = false;
    return *this;
}
JsonWriter& JsonWriter::endArray() {
    out_ += ']';
    needComma_ = true;
    return *this;
}

JsonWriter& JsonWriter::key(std::string_view k) {
    comma();
    out_ += escape(k);
    out_ += ':';
    needComma_ = false;
    return *this;
}

JsonWriter& JsonWriter::value(std::string_view v) {
    comma();
    out_ += escape(v);
    return *this;
}
JsonWriter& JsonWriter::value(bool v) {
    comma();
    out_ += v ? "true" : "false";
    return *this;
}
JsonWriter& JsonWriter::null() {
    comma();
    out_ += "null";
    return *this;
}
JsonWriter& JsonWriter::raw(std::string_view json) {
    comma();
    out_ += json;
    return *this;
}

JsonWriter& JsonWriter::value(long long v) {
    comma();
    out_ += std::to_string(v);
    return *this;
}

JsonWriter& JsonWriter::value(double v) {
    comma();
    // JSON has no NaN or infinity, and printing them would make the output unparsable.
    if (!std::isfinite(v)) {
        out_ += "null";
        return *this;
    }
    char buf[32];
    // Six significant digits: 1234567.0 is written as 1.23457e+06.
    std::snprintf(buf, sizeof buf, "%.6g", v);
    out_ += buf;
    return *this;
}

namespace {

// Length of the well-formed UTF-8 sequence starting at s[i] (RFC 3629: no overlong forms, no
// surrogates, nothing past U+10FFFF), or 0 when the bytes there are not one.
std::size_t utf8SequenceAt(std::string_view s, std::size_t i) {
    const auto b = [&](std::size_t k) { return static_cast<unsigned char>(s[i + k]); };
    const unsigned char c = b(0);
    std::size_t n = 0;
    unsigned char lo = 0x80, hi = 0xBF;  // the allowed range of the second byte
    // 0xC0 and 0xC1 could only start overlong two-byte forms, so they fall through to 0.
    if (c >= 0xC2 && c <= 0xDF) {
        n = 2;
    } else if (c >= 0xE0 && c <= 0xEF) {
        n = 3;
        if (c == 0xE0) lo = 0xA0;
        // 0xED followed by 0xA0 or more would encode a surrogate.
        if (c == 0xED) hi = 0x9F;
    } else if (c >= 0xF0 && c <= 0xF4) {
        n = 4;
        if (c == 0xF0) lo = 0x90;
        if (c == 0xF4) hi = 0x8F;
    } else {
        return 0;
    }
    // The length test must come first, so that a sequence cut off at the end is never read past
    // it.
    if (i + n > s.size() || b(1) < lo || b(1) > hi) return 0;
    for (std::size_t k = 2; k < n; ++k) {
        if ((b(k) & 0xC0) != 0x80) return 0;
    }
    return n;
}

}  // namespace

std::string JsonWriter::escape(std::string_view s) {
    std::string out = "\"";
    for (std::size_t i = 0; i < s.size(); ++i) {
        const char ch = s[i];
        const auto c = static_cast<unsigned char>(ch);
        if (c >= 0x80) {
            // Texts from files, the store or a command may hold any bytes; JSON holds UTF-8.
            if (const std::size_t n = utf8SequenceAt(s, i)) {
                out.append(s.substr(i, n));
                // The loop's own ++i steps over the last byte.
                i += n - 1;
            } else {
                out += "\xEF\xBF\xBD";  // U+FFFD for each byte that starts no character
            }
            continue;
        }
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            default:
                if (c < 0x20) {
                    char buf[8];
                    std::snprintf(buf, sizeof buf, "\\u%04x", c);
                    out += buf;
                } else {
                    out += ch;
                }
        }
    }
    out += '"';
    return out;
}

}  // namespace gw
