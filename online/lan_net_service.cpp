/*
 * Switches between the home relay and another by disconnecting the current service and having the
 * factory make a new one, so pointers to the old service must not be kept across a switch.
 */
#include "online/lan_net_service.h"

#include <spdlog/spdlog.h>

namespace gw {

LanNetService::LanNetService(RelayNetSettings home, Factory make)
    : home_(std::move(home)), make_(std::move(make)) {
    now_ = make_(home_);
}

void LanNetService::useRelay(const std::string& address, const std::string& createKey) {
    now_->disconnect();
    RelayNetSettings s = home_;
    s.address = address;
    s.roomCreateKey = createKey;
    now_ = make_(s);
    // The new service has not been told of the forced-offline state, so the remembered value is
    // applied again.
    now_->setForcedOffline(forcedOffline_);
    away_ = true;
    spdlog::info("online: playing through the relay at {}", address);
}

void LanNetService::useHome() {
    if (!away_) return;
    now_->disconnect();
    now_ = make_(home_);
    now_->setForcedOffline(forcedOffline_);
    away_ = false;
}

void LanNetService::setForcedOffline(bool offline) {
    forcedOffline_ = offline;
    now_->setForcedOffline(offline);
}

}  // namespace gw
