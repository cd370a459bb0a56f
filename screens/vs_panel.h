// VSPanel: the versus panel that opens an online random match with both players' avatars
// and names, an explosion and its sound.
#pragma once

#include <array>

#include "engine/component.h"

namespace gw {

class ScreenHooks;

class VSPanel : public ComponentOf<VSPanel> {
  public:
    std::string_view typeName() const override { return "VSPanel"; }

    GameObject* vsPanel = nullptr;
    GameObject* explosion = nullptr;
    std::array<GameObject*, 4> avatarImages{};
    std::array<GameObject*, 4> playerLevels{};
    std::array<GameObject*, 4> playersName_Inputfields{};

    void StartVSPanel();
    void StartExplosion();
    void CloseVSPanel();
    void awake() override;

  private:
    ScreenHooks* hooks_ = nullptr;
};

}  // namespace gw
