// A minimal JSON writer for the automation driver's answers (one object per line).
#pragma once

#include <string>
#include <string_view>

#include "engine/component.h"

namespace gw {

// Calls return the writer so they chain. There is no reset: a second top-level value would follow
// a comma, so use one writer per document.
class JsonWriter {
  public:
    JsonWriter& beginObject();
    JsonWriter& endObject();
    JsonWriter& beginArray();
    JsonWriter& endArray();
    JsonWriter& key(std::string_view k);
    JsonWriter& value(std::string_view v);
    // Without this overload a string literal would convert to bool and be written as true.
    JsonWriter& value(const char* v) { return value(std::string_view(v)); }
    JsonWriter& value(const std::string& v) { return value(std::string_view(v)); }
    JsonWriter& value(double v);
    JsonWriter& value(long long v);
    // A plain int would otherwise be ambiguous between long long, double and bool.
    JsonWriter& value(int v) { return value(static_cast<long long>(v)); }
    JsonWriter& value(bool v);
    JsonWriter& null();
    /// Inserts already formatted JSON.
    JsonWriter& raw(std::string_view json);
    template <class T>
    JsonWriter& kv(std::string_view k, const T& v) {
        key(k);
        return value(v);
    }
    const std::string& str() const { return out_; }

    // The result includes the surrounding quotes.
    static std::string escape(std::string_view s);

  private:
    void comma();
    std::string out_;
    bool needComma_ = false;
};

/// Writes a component's fields (FieldWriter) as keys of the object being written.
class JsonFieldWriter : public FieldWriter {
  public:
    // Keeps a reference, so the writer must outlive this object. The JSON object must already be
    // open, and the caller closes it.
    explicit JsonFieldWriter(JsonWriter& w) : w_(w) {}
    void field(std::string_view name, long long v) override { w_.kv(name, v); }
    void field(std::string_view name, double v) override { w_.kv(name, v); }
    void field(std::string_view name, bool v) override { w_.kv(name, v); }
    void field(std::string_view name, std::string_view v) override { w_.key(name).value(v); }
    using FieldWriter::field;

  private:
    JsonWriter& w_;
};

}  // namespace gw
