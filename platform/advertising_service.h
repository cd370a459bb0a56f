// AdvertisingService: rewarded video adverts as the game sees them: initialise with a game
// identifier, ask whether a placement has an advert ready, show one, and hear back through
// listener events. LocalAdvertisingService is the built-in service: its "advert" is a sponsor
// screen drawn by the game itself, so a phone build can put a real advertising SDK behind the
// same interface.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace gw {

/// How a shown advert ended.
enum class ShowResult {
    failed,    ///< it could not be shown
    skipped,   ///< the player closed it before the end
    finished,  ///< watched to the end: a rewarded advert pays
};

/// Receives the service's events, always on the main thread.
class AdvertisingListener {
  public:
    virtual ~AdvertisingListener() = default;
    virtual void OnAdsReady(std::string_view placementId) = 0;
    virtual void OnAdsDidError(std::string_view message) = 0;
    virtual void OnAdsDidStart(std::string_view placementId) = 0;
    virtual void OnAdsDidFinish(std::string_view placementId, ShowResult showResult) = 0;
};

class AdvertisingService {
  public:
    virtual ~AdvertisingService() = default;

    // ---- Set-up ----
    /// Starts the service for one game identifier (a deployment setting). testMode asks for
    /// test adverts. A second call with the service running changes nothing.
    virtual void Initialize(std::string_view gameId, bool testMode) = 0;
    virtual bool IsInitialized() const = 0;

    // ---- Adverts ----
    /// True when an advert of the placement can be shown now; an empty id names the
    /// service's default placement.
    virtual bool IsReady(std::string_view placementId = {}) const = 0;
    /// Shows an advert of the placement. Ends with OnAdsDidFinish in every case (failed when
    /// none was ready).
    virtual void Show(std::string_view placementId) = 0;

    // ---- Listeners (not owned; remove before destroying) ----
    virtual void AddListener(AdvertisingListener* listener) = 0;
    virtual void RemoveListener(AdvertisingListener* listener) = 0;
};

/// What the local service shows: one sponsor screen with a countdown.
struct SponsorAdvert {
    std::string placementId;
    float seconds = 5;  ///< the countdown; closing before it ends counts as skipped
    bool testMode = false;
};

/// Draws the local service's sponsor screen. The game's screen code implements it and calls
/// LocalAdvertisingService::SponsorClosed once the screen closes.
class SponsorPresenter {
  public:
    virtual ~SponsorPresenter() = default;
    virtual void PresentSponsor(const SponsorAdvert& advert) = 0;
};

/// The built-in service. Driven by advance() on the main thread: adverts become ready
/// loadSeconds after initialisation and again loadSeconds after each shown advert closed.
class LocalAdvertisingService : public AdvertisingService {
  public:
    static constexpr std::string_view kDefaultPlacement = "video";
    static constexpr std::string_view kRewardedPlacement = "rewardedVideo";

    // ---- Tuning (before Initialize) ----
    std::vector<std::string> placements{std::string(kDefaultPlacement),
                                        std::string(kRewardedPlacement)};
    double loadSeconds = 1.0;    ///< time until an advert of a placement is ready
    float advertSeconds = 5.0f;  ///< the sponsor screen's countdown

    // ---- AdvertisingService ----
    void Initialize(std::string_view gameId, bool testMode) override;
    bool IsInitialized() const override { return initialized_; }
    bool IsReady(std::string_view placementId = {}) const override;
    void Show(std::string_view placementId) override;
    void AddListener(AdvertisingListener* listener) override;
    void RemoveListener(AdvertisingListener* listener) override;

    // ---- Driving ----
    /// Lets seconds of real time pass: loading adverts may become ready.
    void advance(double seconds);
    /// The screen that shows adverts; nullptr when none is up (Show then fails). Taking it
    /// away while an advert shows ends that advert as skipped.
    void SetPresenter(SponsorPresenter* presenter);
    SponsorPresenter* presenter() const { return presenter_; }
    /// Called by the presenter when its screen closes.
    void SponsorClosed(bool watchedToEnd);

    // ---- State ----
    const std::string& gameId() const { return gameId_; }
    bool testMode() const { return testMode_; }
    /// The placement of the advert on screen, empty when none shows.
    const std::string& showing() const { return showing_; }

  private:
    struct Slot {
        std::string placementId;
        double loadLeft = 0;
        bool ready = false;
    };
    Slot* slot(std::string_view placementId);
    const Slot* slot(std::string_view placementId) const;
    void error(std::string_view message);
    void finish(const std::string& placementId, ShowResult result);
    std::vector<AdvertisingListener*> listenersCopy() const { return listeners_; }

    std::vector<Slot> slots_;
    std::vector<AdvertisingListener*> listeners_;
    SponsorPresenter* presenter_ = nullptr;
    std::string gameId_;
    std::string showing_;
    bool initialized_ = false;
    bool testMode_ = false;
};

}  // namespace gw
