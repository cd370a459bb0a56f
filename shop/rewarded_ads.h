// RewardedAds: the button that plays a rewarded advert while one is ready; an advert
// watched to the end pays rewardedCoins through the shop's coin counter. It listens to the
// advertising service from its first activation until it is destroyed.
#pragma once

#include <string>

#include "engine/component.h"
#include "platform/advertising_service.h"
#include "shop/shop_context.h"

namespace gw {

class Text;

class RewardedAds : public ComponentOf<RewardedAds>,
                    private FindsShopContext,
                    public AdvertisingListener {
  public:
    std::string_view typeName() const override { return "RewardedAds"; }

    // ---- Fields ----
    GameObject* rewardedAdsButton = nullptr;
    Ref<Text> rewarededCoinsTxt;
    std::string myPlacementId{LocalAdvertisingService::kRewardedPlacement};
    int rewardedCoins = 100;

    // ---- Operations ----
    /// The button: shows an advert of myPlacementId when one is ready.
    void ShowRewardedVideo();

    // ---- Service events ----
    void OnAdsReady(std::string_view placementId) override;
    void OnAdsDidError(std::string_view message) override;
    void OnAdsDidStart(std::string_view placementId) override;
    void OnAdsDidFinish(std::string_view placementId, ShowResult showResult) override;

    void start() override;
    void onDestroy() override;
    void describe(FieldWriter& out) const override;

  private:
    void showButton(bool on);
    AdvertisingService* service_ = nullptr;  // the one registered with
};

}  // namespace gw
