/*
 * Puts an AntiCheatSystem on the controller, sets its product list sizes before attaching the
 * store with the device identifier, then adds the LevelManager and returns the AntiCheatSystem.
 */
#include "profile/profile_wiring.h"

#include "engine/game_object.h"
#include "profile/level_manager.h"

namespace gw {

AntiCheatSystem& wireProfileComponents(GameObject& controller, KeyValueStore& store,
                                       const DeviceInfo& device, const ProductTableSizes& tables) {
    auto& antiCheat = controller.addComponent<AntiCheatSystem>();
    antiCheat.productTables = tables;
    antiCheat.attach(store, device.identifier);
    controller.addComponent<LevelManager>();
    return antiCheat;
}

}  // namespace gw
