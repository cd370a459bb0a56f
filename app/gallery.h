// The gallery scene: every memo pack set by set, every avatar and flag, the card backs,
// the backgrounds with their tables and table objects, the coin and the look's buttons and
// panels, page by page, so the art can be checked at a glance (`gallowind --gallery`).
#pragma once

#include <vector>

#include "engine/component.h"

namespace gw {

class GameObject;
class Scene;

class Gallery : public ComponentOf<Gallery> {
  public:
    std::string_view typeName() const override { return "Gallery"; }
    std::vector<GameObject*> pages;
    std::vector<std::string> titles;
    GameObject* title = nullptr;  ///< object with the page title text

    void ShowPage(int page);
    void NextPage() { ShowPage(current_ + 1); }
    void PreviousPage() { ShowPage(current_ - 1); }
    int currentPage() const { return current_; }
    void awake() override { ShowPage(0); }
    void describe(FieldWriter& out) const override { out.field("page", current_); }

  private:
    int current_ = 0;
};

/// Builds the gallery into a scene (the wiring of the "Gallery" scene).
void wireGallery(Scene& scene);

}  // namespace gw
