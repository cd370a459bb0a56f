// The grid rule shared by the shop's tabs and the two pickers: how many entries fit in a
// row, how many rows there are, how wide each entry is and how far the container grows.
// Pure arithmetic in canvas units, so the rule can be checked without a screen.
#pragma once

#include <vector>

#include "engine/math.h"

namespace gw {

struct GridLayoutInput {
    float panelWidth = 0;   ///< width of the grid container
    float panelHeight = 0;  ///< height of the visible part of the container
    Vec2 templateSize;      ///< the entry template
    Vec2 pictureSize;       ///< the template's picture area
    float factor = 1;       ///< 0.88 for backgrounds, 1 elsewhere
    int count = 0;          ///< entries to place
};

struct GridLayout {
    float aspect = 1;    ///< picture height × factor ÷ picture width
    int fitColumns = 0;  ///< columns that fit, before the limit to the count
    int columns = 0;     ///< fitColumns clamped to 0..count
    int rows = 0;
    Vec2 cellSize;                  ///< one entry; a row of fitColumns cells fills the width
    float lengthening = 0;          ///< how far the container grows downwards, 0..1000
    std::vector<Vec2> cellOffsets;  ///< top-left corner of entry k in the container
};

inline constexpr float kGridMaxLengthening = 1000;
inline constexpr float kBackgroundGridFactor = 0.88f;
/// Space between neighbouring entries, taken from each cell.
inline constexpr float kGridEntryGap = 12;

/// The layout of `count` entries. A panel too narrow for one entry still gets one column
/// (and a log line), so nothing divides by zero.
GridLayout LayoutGrid(const GridLayoutInput& in);

}  // namespace gw

#include <string_view>

#include "engine/component.h"
#include "engine/ui.h"

namespace gw {

class GameObject;
class Scene;

/// Copies a hidden template `count` times into container, laid out by LayoutGrid: the
/// container is set to fill its parent and lengthened, each copy is placed in its cell and
/// activated. Returns the copies in creation order.
std::vector<GameObject*> BuildGridEntries(Scene& scene, const GameObject& tmpl, Vec2 pictureSize,
                                          float factor, GameObject& container, int count);

/// The unscaled layout size of a UI object (zero without a RectTransform).
Vec2 LayoutSize(const GameObject* obj);

/// Lays built entries out again whenever their container's width changes (a phone turned
/// while a grid is open): the same entries in the same order, as many columns as fit now.
/// BuildGridEntries puts one on the container.
class GridFit : public ComponentOf<GridFit> {
  public:
    std::string_view typeName() const override { return "GridFit"; }
    GridLayoutInput input;  ///< as the grid was built; the panel's size is read anew
    std::vector<Ref<RectTransform>> entries;
    float laidOutWidth = 0;
    void update(float dt) override;
    /// Places the entries by LayoutGrid for the container's size now.
    void place();
};

}  // namespace gw
