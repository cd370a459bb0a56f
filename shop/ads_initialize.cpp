#include "shop/ads_initialize.h"

#include "engine/engine.h"
#include "platform/advertising_service.h"
#include "shop/shop_context.h"

namespace gw {

void AdsInitialize::start() {
    if (AdvertisingService* ads = shopContext(scene()).ads) ads->Initialize(gameId, testMode);
}

void AdsInitialize::update(float /*dt*/) {
    // Adverts load in real time, also while a paused match holds game time.
    if (auto* local = dynamic_cast<LocalAdvertisingService*>(shopContext(scene()).ads)) {
        local->advance(engine().unscaledDeltaTime());
    }
}

void AdsInitialize::describe(FieldWriter& out) const {
    out.field("gameId", gameId);
    out.field("testMode", testMode);
    const AdvertisingService* ads = shopContext(scene()).ads;
    out.field("initialized", ads && ads->IsInitialized());
}

}  // namespace gw
