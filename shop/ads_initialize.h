// AdsInitialize: starts the advertising service with the game identifier when its object is
// first activated, and lets the built-in service's time run with the frames.
#pragma once

#include <string>

#include "engine/component.h"
#include "shop/shop_context.h"

namespace gw {

class AdsInitialize : public ComponentOf<AdsInitialize>, private FindsShopContext {
  public:
    std::string_view typeName() const override { return "AdsInitialize"; }

    /// The service's game identifier (a deployment setting, one per store platform).
    std::string gameId;
    /// Asks the service for test adverts.
    bool testMode = false;

    void start() override;
    void update(float dt) override;
    void describe(FieldWriter& out) const override;
};

}  // namespace gw
