// In-memory resources for the text tests: a loader over a map from resource name to text.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "text/resource_text.h"

namespace gw::testing {

class FakeResources {
  public:
    void set(std::string name, std::string text) { (*files_)[std::move(name)] = std::move(text); }
    void remove(const std::string& name) { files_->erase(name); }
    ResourceLoader loader() const {
        return [files = files_](std::string_view name) -> std::optional<std::string> {
            const auto it = files->find(std::string(name));
            if (it == files->end()) return std::nullopt;
            return it->second;
        };
    }

  private:
    std::shared_ptr<std::map<std::string, std::string>> files_ =
        std::make_shared<std::map<std::string, std::string>>();
};

}  // namespace gw::testing
