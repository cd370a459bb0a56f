// A card picture in the menus: shows its picture on creation and can be given another.
#pragma once

#include <string>

#include "engine/component.h"

namespace gw {

class GameObject;

class MenuMemoryCard : public ComponentOf<MenuMemoryCard> {
  public:
    std::string_view typeName() const override { return "MenuMemoryCard"; }
    std::string memoSymbol;         ///< the picture
    GameObject* memoObj = nullptr;  ///< the object whose picture renderer shows it

    void awake() override { ChangePic(memoSymbol); }
    /// Shows s on memoObj.
    void ChangePic(const std::string& s);
    void describe(FieldWriter& out) const override { out.field("memoSymbol", memoSymbol); }
};

}  // namespace gw
