/*
 * Connects one button to the advertising service and turns a finished advert into coins. Ready
 * events show the button, while a tap or an error hides it. Showing an advert pays nothing by
 * itself: payment waits for the finish event and goes through Shop::RewardCoins.
 */
#include "shop/rewarded_ads.h"

#include <spdlog/spdlog.h>

#include "engine/scene.h"
#include "engine/ui.h"
#include "shop/shop.h"
#include "shop/shop_context.h"

namespace gw {

void RewardedAds::start() {
    service_ = shopContext(scene()).ads;
    if (service_) service_->AddListener(this);
    // Ready events sent before registration did not reach this object, so the state is asked once
    // here. Without a service the button stays hidden.
    showButton(service_ && service_->IsReady());
    if (Text* t = rewarededCoinsTxt.get()) t->text = "+" + std::to_string(rewardedCoins);
    if (rewardedAdsButton) {
        if (auto* button = rewardedAdsButton->getComponent<Button>()) {
            button->onClick.addListener(*this, [this] { ShowRewardedVideo(); });
        }
    }
}

void RewardedAds::onDestroy() {
    // The service holds a pointer to this object, which must be withdrawn before the object goes.
    if (service_) service_->RemoveListener(this);
    service_ = nullptr;
}

void RewardedAds::ShowRewardedVideo() {
    if (!service_ || !service_->IsReady(myPlacementId)) {
        spdlog::info("RewardedAds: no advert of {} is ready", myPlacementId);
        return;
    }
    // Hidden first, so a second tap cannot follow and a ready event raised during Show is not
    // undone afterwards.
    showButton(false);
    service_->Show(myPlacementId);
}

void RewardedAds::OnAdsReady(std::string_view placementId) {
    if (placementId == myPlacementId) showButton(true);
}

// The event names no placement, so any error hides the button until the next ready event for
// myPlacementId.
void RewardedAds::OnAdsDidError(std::string_view message) {
    spdlog::info("RewardedAds: {}", message);
    showButton(false);
}

void RewardedAds::OnAdsDidStart(std::string_view /*placementId*/) {}

void RewardedAds::OnAdsDidFinish(std::string_view placementId, ShowResult showResult) {
    if (placementId != myPlacementId) return;
    switch (showResult) {
        // Only this result pays; a skipped or failed advert leaves the coins alone.
        case ShowResult::finished:
            if (auto* shop = OnController<Shop>(scene())) {
                shop->RewardCoins(rewardedCoins);
            } else {
                spdlog::warn("RewardedAds: no shop to pay {} coins", rewardedCoins);
            }
            break;
        case ShowResult::skipped:
            break;
        case ShowResult::failed:
            spdlog::warn("RewardedAds: the advert failed to show");
            break;
    }
}

void RewardedAds::showButton(bool on) {
    if (rewardedAdsButton && rewardedAdsButton->activeSelf() != on)
        rewardedAdsButton->setActive(on);
}

void RewardedAds::describe(FieldWriter& out) const {
    out.field("myPlacementId", myPlacementId);
    out.field("rewardedCoins", rewardedCoins);
    out.field("buttonShown", rewardedAdsButton && rewardedAdsButton->activeSelf());
}

}  // namespace gw
