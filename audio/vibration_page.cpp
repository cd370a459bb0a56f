// The page's vibration: browsers on most phones give none the game can rely on, so requests
// only go to the log.
#include <spdlog/spdlog.h>

#include "audio/vibration.h"

namespace gw {

namespace {

class PageVibration final : public Vibration {
  public:
    bool hasDevice() const override { return false; }

  protected:
    void buzz() override { spdlog::debug("Vibration: the page has no vibration motor"); }
};

}  // namespace

std::unique_ptr<Vibration> createVibration() { return std::make_unique<PageVibration>(); }

}  // namespace gw
