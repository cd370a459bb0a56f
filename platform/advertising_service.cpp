/*
 * Simulates adverts locally: each placement counts down a load time, becomes ready, and is handed
 * to a presenter when shown. Initialize fills the slots, and advance must then be called with
 * elapsed seconds for loading to progress. One advert is on screen at a time, and its placement id
 * in showing_ blocks readiness, loading and further shows until SponsorClosed clears it. Outcomes,
 * including a refused Show, reach the listeners through finish.
 */
#include "platform/advertising_service.h"

#include <spdlog/spdlog.h>

#include <algorithm>

namespace gw {

namespace {
// Notification loops walk a copy of the listeners, so a callback may add or remove some. This
// check against the live list skips one removed by an earlier callback in the same round.
bool isListed(const std::vector<AdvertisingListener*>& list, AdvertisingListener* l) {
    return std::find(list.begin(), list.end(), l) != list.end();
}
}  // namespace

void LocalAdvertisingService::Initialize(std::string_view gameId, bool testMode) {
    if (initialized_) return;
    if (gameId.empty()) {
        error("Advertising: no game identifier is set");
        return;
    }
    gameId_ = std::string(gameId);
    testMode_ = testMode;
    initialized_ = true;
    slots_.clear();
    for (const auto& p : placements) slots_.push_back({p, loadSeconds, false});
    spdlog::info("Advertising: local service started for game {}{}", gameId_,
                 testMode_ ? " (test adverts)" : "");
    // Zero seconds pass, so only placements with a load time of zero or less become ready here.
    advance(0);
}

LocalAdvertisingService::Slot* LocalAdvertisingService::slot(std::string_view placementId) {
    if (placementId.empty()) placementId = kDefaultPlacement;
    for (auto& s : slots_) {
        if (s.placementId == placementId) return &s;
    }
    return nullptr;
}

const LocalAdvertisingService::Slot* LocalAdvertisingService::slot(
    std::string_view placementId) const {
    return const_cast<LocalAdvertisingService*>(this)->slot(placementId);
}

bool LocalAdvertisingService::IsReady(std::string_view placementId) const {
    if (!initialized_ || !showing_.empty()) return false;
    const Slot* s = slot(placementId);
    return s && s->ready;
}

void LocalAdvertisingService::advance(double seconds) {
    // The next advert loads once the one on screen has closed.
    if (!initialized_ || !showing_.empty()) return;
    std::vector<std::string> nowReady;
    for (auto& s : slots_) {
        if (s.ready) continue;
        // With 3 s to load, two calls of 2 s leave 1 and then -1, so the second call makes the
        // slot ready.
        s.loadLeft -= seconds;
        if (s.loadLeft <= 0) {
            s.ready = true;
            nowReady.push_back(s.placementId);
        }
    }
    // Listeners are told after the slot loop, so a Show from a callback cannot change slots still
    // being counted down.
    for (const auto& p : nowReady) {
        for (AdvertisingListener* l : listenersCopy()) {
            if (isListed(listeners_, l)) l->OnAdsReady(p);
        }
    }
}

void LocalAdvertisingService::Show(std::string_view placementId) {
    const std::string id(placementId.empty() ? kDefaultPlacement : placementId);
    Slot* s = slot(id);
    if (!initialized_ || !s || !s->ready || !showing_.empty() || !presenter_) {
        spdlog::warn("Advertising: no advert of placement {} can be shown now", id);
        finish(id, ShowResult::failed);
        return;
    }
    s->ready = false;
    s->loadLeft = loadSeconds;
    // Set before the callbacks, so a listener that calls Show from OnAdsDidStart is refused with a
    // failed result.
    showing_ = id;
    for (AdvertisingListener* l : listenersCopy()) {
        if (isListed(listeners_, l)) l->OnAdsDidStart(id);
    }
    presenter_->PresentSponsor({id, advertSeconds, testMode_});
}

void LocalAdvertisingService::SponsorClosed(bool watchedToEnd) {
    if (showing_.empty()) return;
    const std::string id = showing_;
    // Cleared before reporting, so a listener may show another ready placement from
    // OnAdsDidFinish; the copied id keeps the report correct.
    showing_.clear();
    finish(id, watchedToEnd ? ShowResult::finished : ShowResult::skipped);
}

void LocalAdvertisingService::SetPresenter(SponsorPresenter* presenter) {
    if (presenter_ == presenter) return;
    presenter_ = presenter;
    // An advert still on screen when the presenter changes ends as skipped.
    if (!showing_.empty()) SponsorClosed(false);
}

void LocalAdvertisingService::AddListener(AdvertisingListener* listener) {
    if (listener && !isListed(listeners_, listener)) listeners_.push_back(listener);
}

void LocalAdvertisingService::RemoveListener(AdvertisingListener* listener) {
    listeners_.erase(std::remove(listeners_.begin(), listeners_.end(), listener), listeners_.end());
}

void LocalAdvertisingService::error(std::string_view message) {
    spdlog::warn("{}", message);
    for (AdvertisingListener* l : listenersCopy()) {
        if (isListed(listeners_, l)) l->OnAdsDidError(message);
    }
}

void LocalAdvertisingService::finish(const std::string& placementId, ShowResult result) {
    for (AdvertisingListener* l : listenersCopy()) {
        if (isListed(listeners_, l)) l->OnAdsDidFinish(placementId, result);
    }
}

}  // namespace gw
