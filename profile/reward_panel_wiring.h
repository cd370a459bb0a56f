// Builds the reward panel: the objects, texts, XP bar, confetti and animation of
// PlayerReward, hidden until the panel opens. Called by the main scene's wiring.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "profile/player_reward.h"

namespace gw {

class GameObject;
class Scene;

struct RewardPanelHooks {
    std::shared_ptr<ProfileData> saved;  ///< the scene's saved data; required
    RewardSounds sounds;
    std::function<std::string(int productNr)> avatarPicture;  ///< empty: the avatar stays blank
    std::function<void()> loadMainScene;  ///< empty: Engine::loadScene("Main Scene")
};

/// Adds PlayerReward to controller and builds the panel "playerRewardPanel" under canvas. A
/// touch anywhere on the panel skips.
PlayerReward& wireRewardPanel(Scene& scene, GameObject& controller, GameObject& canvas,
                              RewardPanelHooks hooks = {});

}  // namespace gw
