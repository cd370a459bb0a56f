// A minimal JSON writer for the automation driver's answers (one object per line).
#pragma once

#include <string>
#include <string_view>

namespace gw {

class JsonWriter {
public:
    JsonWriter& beginObject();
    JsonWriter& endObject();
    JsonWriter& beginArray();
    JsonWriter& endArray();
    JsonWriter& key(std::string_view k);
    JsonWriter& value(std::string_view v);
    JsonWriter& value(const char* v) { return value(std::string_view(v)); }
    JsonWriter& value(const std::string& v) { return value(std::string_view(v)); }
    JsonWriter& value(double v);
    JsonWriter& value(long long v);
    JsonWriter& value(int v) { return value(static_cast<long long>(v)); }
    JsonWriter& value(bool v);
    JsonWriter& null();
    /// Inserts already formatted JSON.
    JsonWriter& raw(std::string_view json);
    template <class T> JsonWriter& kv(std::string_view k, const T& v) { key(k); return value(v); }
    const std::string& str() const { return out_; }

    static std::string escape(std::string_view s);

private:
    void comma();
    std::string out_;
    bool needComma_ = false;
};

}  // namespace gw
