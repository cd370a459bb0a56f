// SponsorScreen: the built-in advertising service's advert, a full-screen sponsor panel with
// a countdown. Closing it early ends the advert as skipped; letting the countdown run out
// ends it as finished.
#pragma once

#include <string>

#include "engine/component.h"
#include "platform/advertising_service.h"
#include "shop/shop_context.h"

namespace gw {

class Text;

class SponsorScreen : public ComponentOf<SponsorScreen>,
                      private FindsShopContext,
                      public SponsorPresenter {
  public:
    std::string_view typeName() const override { return "SponsorScreen"; }

    // ---- Scene-wired fields ----
    GameObject* sponsorPanel = nullptr;  ///< full screen: swallows every touch while shown
    Ref<Text> countdownTxt;
    GameObject* closeButton = nullptr;

    // ---- Operations ----
    void PresentSponsor(const SponsorAdvert& advert) override;
    /// The close button: ends the advert early (skipped).
    void CloseSponsor();
    bool IsShowing() const { return showing_; }
    float secondsLeft() const { return left_; }

    void start() override;
    void update(float dt) override;
    void onDestroy() override;
    void describe(FieldWriter& out) const override;

  private:
    void end(bool watchedToEnd);
    void showCountdown();
    LocalAdvertisingService* service_ = nullptr;
    bool showing_ = false;
    float left_ = 0;
};

}  // namespace gw
