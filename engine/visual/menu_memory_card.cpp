/*
 * Writes a sprite name to memoObj's SpriteRenderer, or to its Image if it has none; a null memoObj
 * is ignored.
 */
#include "engine/visual/menu_memory_card.h"

#include "engine/game_object.h"
#include "engine/ui.h"
#include "engine/world.h"

namespace gw {

void MenuMemoryCard::ChangePic(const std::string& s) {
    if (!memoObj) return;
    if (auto* sr = memoObj->getComponent<SpriteRenderer>())
        sr->sprite = s;
    else if (auto* img = memoObj->getComponent<Image>())
        img->sprite = s;
}

}  // namespace gw
