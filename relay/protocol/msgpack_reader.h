// A bounded MessagePack reader over one frame's bytes, for the codec's decoding. It reads
// what the relay's messages are made of (integers, booleans, texts, arrays, maps) and skips
// anything else within the same bounds. It throws nothing: the first fault is kept, the rest
// of the frame is given up, and every later read fails at once.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace gw::relay {

class MsgpackReader {
  public:
    /// What one message may hold, on top of the frame's own end.
    struct Bounds {
        uint32_t maxArray;  ///< elements of one array
        uint32_t maxMap;    ///< entries of one map
        uint32_t maxText;   ///< bytes of one text
        uint32_t maxDepth;  ///< containers nested in a message, its own array counted
    };

    /// An integer in whichever form it travelled: `negative` says whether `value` or
    /// `magnitude` holds it (MessagePack has unsigned values above INT64_MAX).
    struct Integer {
        bool negative = false;
        uint64_t magnitude = 0;  ///< when not negative
        int64_t value = 0;       ///< when negative
    };

    MsgpackReader(std::string_view bytes, Bounds bounds)
        : p_(reinterpret_cast<const uint8_t*>(bytes.data())),
          end_(p_ + bytes.size()),
          bounds_(bounds) {}

    // ---- State ----

    bool ok() const { return error_.empty(); }
    bool atEnd() const { return p_ == end_; }
    const std::string& error() const { return error_; }
    /// Keeps the first fault only and gives up the rest of the frame.
    void fail(std::string why) {
        if (error_.empty()) error_ = std::move(why);
        p_ = end_;
    }

    // ---- Reads ----
    // Each returns false without consuming anything when the next value is of another type
    // (the caller names what it expected), and false with a fault kept when the bytes are
    // not MessagePack or end too soon.

    bool integer(Integer& out) {
        if (!lead()) return false;
        const uint8_t b = *p_;
        if (b <= 0x7f) {
            out = {false, b, 0};
            ++p_;
            return true;
        }
        if (b >= 0xe0) {
            out = {true, 0, int8_t(b)};
            ++p_;
            return true;
        }
        switch (b) {
            case 0xcc:
                return unsignedBody(1, out);
            case 0xcd:
                return unsignedBody(2, out);
            case 0xce:
                return unsignedBody(4, out);
            case 0xcf:
                return unsignedBody(8, out);
            case 0xd0:
                return signedBody(1, out);
            case 0xd1:
                return signedBody(2, out);
            case 0xd2:
                return signedBody(4, out);
            case 0xd3:
                return signedBody(8, out);
            default:
                return false;
        }
    }

    bool boolean(bool& out) {
        if (!lead()) return false;
        if (*p_ != 0xc2 && *p_ != 0xc3) return false;
        out = *p_++ == 0xc3;
        return true;
    }

    /// The text's bytes, pointing into the frame.
    bool text(std::string_view& out) {
        if (!lead()) return false;
        const uint8_t b = *p_;
        uint32_t size = 0;
        if ((b & 0xe0) == 0xa0) {
            size = b & 0x1f;
            ++p_;
        } else if (b == 0xd9 || b == 0xda || b == 0xdb) {
            if (!length(b == 0xd9 ? 1 : b == 0xda ? 2 : 4, size)) return false;
        } else {
            return false;
        }
        if (size > remaining()) return insufficient();
        if (size > bounds_.maxText) return overflow("str size overflow");
        out = std::string_view(reinterpret_cast<const char*>(p_), size);
        p_ += size;
        return true;
    }

    /// An array's element count; its elements follow.
    bool array(uint32_t& count) {
        if (!lead()) return false;
        const uint8_t b = *p_;
        if ((b & 0xf0) == 0x90) {
            count = b & 0x0f;
            ++p_;
        } else if (b == 0xdc || b == 0xdd) {
            if (!length(b == 0xdc ? 2 : 4, count)) return false;
        } else {
            return false;
        }
        if (count > bounds_.maxArray) return overflow("array size overflow");
        if (count > remaining()) return insufficient();  // every element takes a byte at least
        return true;
    }

    /// A map's entry count; its keys and values follow, alternating.
    bool map(uint32_t& count) {
        if (!lead()) return false;
        const uint8_t b = *p_;
        if ((b & 0xf0) == 0x80) {
            count = b & 0x0f;
            ++p_;
        } else if (b == 0xde || b == 0xdf) {
            if (!length(b == 0xde ? 2 : 4, count)) return false;
        } else {
            return false;
        }
        if (count > bounds_.maxMap) return overflow("map size overflow");
        if (count > remaining() / 2) return insufficient();
        return true;
    }

    /// Steps over one value of any type; `depth` counts the containers around it.
    void skip(uint32_t depth) {
        if (!lead()) return;
        const uint8_t b = *p_;
        uint32_t count = 0;
        std::string_view s;
        Integer n;
        bool flag = false;
        if (integer(n) || boolean(flag) || text(s) || !ok()) return;
        if (b == 0xc0) {
            ++p_;
        } else if (b == 0xca || b == 0xcb) {
            take(b == 0xca ? 5 : 9);
        } else if (b >= 0xc4 && b <= 0xc6) {
            if (!length(b == 0xc4 ? 1 : b == 0xc5 ? 2 : 4, count)) return;
            if (count > remaining()) {
                insufficient();
            } else if (count > 0) {  // no binary field exists; only an empty one passes
                overflow("bin size overflow");
            }
            p_ += count;
        } else if ((b >= 0xc7 && b <= 0xc9) || (b >= 0xd4 && b <= 0xd8)) {
            overflow("ext size overflow");  // no extension type is part of the protocol
        } else if (depth + 1 > bounds_.maxDepth) {
            overflow("depth size overflow");
        } else if (array(count)) {
            for (uint32_t i = 0; i < count && ok(); ++i) skip(depth + 1);
        } else if (map(count)) {
            for (uint32_t i = 0; i < 2 * count && ok(); ++i) skip(depth + 1);
        }
    }

  private:
    size_t remaining() const { return size_t(end_ - p_); }

    /// True when a value starts here; a fault when the frame ends or the byte is never used.
    bool lead() {
        if (p_ == end_) return insufficient();
        if (*p_ == 0xc1) {
            fail("invalid MessagePack: parse error");
            return false;
        }
        return true;
    }

    bool insufficient() {
        fail("invalid MessagePack: insufficient bytes");
        return false;
    }

    bool overflow(const char* what) {
        fail(std::string("invalid MessagePack: ") + what);
        return false;
    }

    /// Steps over `bytes` bytes.
    bool take(size_t bytes) {
        if (bytes > remaining()) return insufficient();
        p_ += bytes;
        return true;
    }

    /// The head byte and the big-endian number of `bytes` bytes after it.
    bool bigEndian(size_t bytes, uint64_t& out) {
        if (bytes + 1 > remaining()) return insufficient();
        uint64_t v = 0;
        for (size_t i = 1; i <= bytes; ++i) v = (v << 8) | p_[i];
        p_ += bytes + 1;
        out = v;
        return true;
    }

    bool length(size_t bytes, uint32_t& out) {
        uint64_t v = 0;
        if (!bigEndian(bytes, v)) return false;
        out = uint32_t(v);
        return true;
    }

    bool unsignedBody(size_t bytes, Integer& out) {
        uint64_t v = 0;
        if (!bigEndian(bytes, v)) return false;
        out = {false, v, 0};
        return true;
    }

    /// A signed form holding 0 or more reads as an unsigned one, as MessagePack libraries
    /// hand it on.
    bool signedBody(size_t bytes, Integer& out) {
        uint64_t v = 0;
        if (!bigEndian(bytes, v)) return false;
        const auto shift = unsigned(64 - 8 * bytes);
        const int64_t s =
            int64_t(v << shift) >> shift;  // sign-extended: C++20 shifts arithmetically
        out = s < 0 ? Integer{true, 0, s} : Integer{false, uint64_t(s), 0};
        return true;
    }

    const uint8_t* p_;
    const uint8_t* end_;
    Bounds bounds_;
    std::string error_;
};

}  // namespace gw::relay
