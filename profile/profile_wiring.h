// Adds the profile's long-lived components to the main scene's controller object: the
// AntiCheatSystem that every hashed write goes through, and the LevelManager.
#pragma once

#include "platform/device_info.h"
#include "platform/key_value_store.h"
#include "profile/anti_cheat_system.h"

namespace gw {

class GameObject;

/// store must outlive the scene (the game keeps it for the whole process). tables are the
/// lengths of the catalogue lists, whose ownership keys enter the hash.
AntiCheatSystem& wireProfileComponents(GameObject& controller, KeyValueStore& store,
                                       const DeviceInfo& device,
                                       const ProductTableSizes& tables = {});

}  // namespace gw
