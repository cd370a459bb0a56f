/*
 * Shows a sponsor advert and reports how it ended to the local advertising service. start()
 * registers this object as the service's presenter, PresentSponsor() then arms the countdown that
 * update() runs down, and both ways out meet in end(). The showing_ flag gates update() and
 * CloseSponsor(), so a late click reports nothing.
 */
#include "shop/sponsor_screen.h"

#include <cmath>

#include "engine/engine.h"
#include "engine/ui.h"
#include "shop/shop_context.h"

namespace gw {

void SponsorScreen::start() {
    // Null when the game runs with another advertising service; no presenter is registered then.
    service_ = dynamic_cast<LocalAdvertisingService*>(shopContext(scene()).ads);
    if (service_) service_->SetPresenter(this);
    if (closeButton) {
        if (auto* button = closeButton->getComponent<Button>())
            button->onClick.addListener(*this, [this] { CloseSponsor(); });
    }
    if (sponsorPanel) sponsorPanel->setActive(false);
}

void SponsorScreen::onDestroy() {
    // Withdraws only its own registration, so a presenter set since then stays in place.
    if (service_ && service_->presenter() == this) service_->SetPresenter(nullptr);
    service_ = nullptr;
}

void SponsorScreen::PresentSponsor(const SponsorAdvert& advert) {
    showing_ = true;
    left_ = advert.seconds;
    if (sponsorPanel) {
        sponsorPanel->setActive(true);
        sponsorPanel->setAsLastSibling();
    }
    showCountdown();
}

void SponsorScreen::update(float /*dt*/) {
    if (!showing_) return;
    // The countdown runs in real time: a paused match does not hold an advert.
    left_ -= engine().unscaledDeltaTime();
    if (left_ <= 0) {
        end(true);
        return;
    }
    showCountdown();
}

void SponsorScreen::CloseSponsor() {
    if (showing_) end(false);
}

void SponsorScreen::end(bool watchedToEnd) {
    // Cleared before the service is told, so an advert presented from within SponsorClosed() keeps
    // its own countdown.
    showing_ = false;
    left_ = 0;
    if (sponsorPanel) sponsorPanel->setActive(false);
    if (service_) service_->SponsorClosed(watchedToEnd);
}

void SponsorScreen::showCountdown() {
    // Rounds up: 4.2 seconds left reads 5.
    if (Text* t = countdownTxt.get())
        t->text = std::to_string(static_cast<int>(std::ceil(std::max(left_, 0.0f))));
}

void SponsorScreen::describe(FieldWriter& out) const {
    out.field("isShowing", showing_);
    out.field("secondsLeft", left_);
}

}  // namespace gw
