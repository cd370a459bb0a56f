/*
 * Works out a grid of equal cells for a container, fills it with copies of a template, and keeps
 * the copies fitted when the width changes. BuildGridEntries stretches the container, makes the
 * copies and hands them with their measurements to the container's GridFit. GridFit::place() then
 * measures the container again, gets the cells from LayoutGrid and writes them into the entries'
 * offsets. Later width changes go through update() to the same place(), so no entry is created
 * twice.
 */
#include "shop/grid_layout.h"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <cmath>

namespace gw {

GridLayout LayoutGrid(const GridLayoutInput& in) {
    GridLayout g;
    // A 200 by 100 picture with factor 1 gives 0.5, so a template 300 wide becomes an entry 150
    // wide. A picture without width keeps the template's width.
    g.aspect = in.pictureSize.x > 0 ? in.pictureSize.y * in.factor / in.pictureSize.x : 1.0f;
    const float entryWidth = in.templateSize.x * g.aspect;
    g.fitColumns = entryWidth > 0 ? static_cast<int>(std::floor(in.panelWidth / entryWidth)) : 0;
    if (g.fitColumns < 1) {
        spdlog::warn("Grid: a panel of width {} is too narrow for an entry of width {}",
                     in.panelWidth, entryWidth);
        g.fitColumns = 1;
    }
    // A count of 0 or less gives 0 columns; the loop below then does not run, so its division by
    // columns is never reached with 0.
    g.columns = std::clamp(g.fitColumns, 0, std::max(in.count, 0));
    // Rounds up so that a part-filled last row counts: 7 entries in 3 columns give (7 + 2) / 3 = 3
    // rows.
    g.rows = g.columns > 0 ? (in.count + g.columns - 1) / g.columns : 0;
    // The width left over in a row is spread evenly over the columns that fit.
    const float leftover = std::max(0.0f, in.panelWidth - g.fitColumns * entryWidth);
    // Divides by fitColumns, not columns, so a few entries do not stretch over the whole row. A
    // panel of 1000 with entries of 300 fits 3 and leaves 100, so each cell is about 333 wide even
    // for one entry.
    g.cellSize = {entryWidth + leftover / g.fitColumns, in.templateSize.y};
    g.lengthening = std::clamp(g.rows * g.cellSize.y - in.panelHeight, 0.0f, kGridMaxLengthening);
    for (int k = 0; k < in.count; ++k) {
        const int row = k / g.columns;
        const int column = k % g.columns;
        g.cellOffsets.push_back({column * g.cellSize.x, row * g.cellSize.y});
    }
    return g;
}

}  // namespace gw

#include "engine/scene.h"
#include "engine/ui.h"

namespace gw {

Vec2 LayoutSize(const GameObject* obj) {
    if (!obj) return {};
    auto* rt = obj->getComponent<RectTransform>();
    if (!rt) return {};
    const Rect r = rt->layout().local;
    return {r.w, r.h};
}

std::vector<GameObject*> BuildGridEntries(Scene& scene, const GameObject& tmpl, Vec2 pictureSize,
                                          float factor, GameObject& container, int count) {
    std::vector<GameObject*> made;
    auto* containerRt = container.getComponent<RectTransform>();
    if (!containerRt) return made;
    // place() resets only offsetMax.y, so the anchors and the other offsets must be set here.
    containerRt->anchorMin = {0, 0};
    containerRt->anchorMax = {1, 1};
    containerRt->offsetMin = containerRt->offsetMax = {0, 0};
    GridLayoutInput in;
    const Vec2 panel = LayoutSize(&container);
    in.panelWidth = panel.x;
    in.panelHeight = panel.y;
    in.templateSize = LayoutSize(&tmpl);
    in.pictureSize = pictureSize;
    in.factor = factor;
    in.count = count;
    GridFit* fit = container.getComponent<GridFit>();
    if (!fit) fit = &container.addComponent<GridFit>();
    fit->input = in;
    fit->entries.clear();
    for (int k = 0; k < count; ++k) {
        GameObject& entry = scene.instantiate(tmpl, {}, &container);
        if (auto* rt = entry.getComponent<RectTransform>()) {
            // With both anchors on one point, the offsets that place() writes are the entry's
            // corners and do not depend on the container's size.
            rt->anchorMin = rt->anchorMax = {0, 0};
            fit->entries.emplace_back(rt);
        }
        entry.transform.localScale = {1, 1};
        entry.transform.rotation = 0;
        made.push_back(&entry);
    }
    fit->place();
    return made;
}

void GridFit::update(float /*dt*/) {
    // place() stores the width it used, so this runs it once per change; a change of height alone
    // does not trigger it.
    if (LayoutSize(&gameObject()).x != laidOutWidth) place();
}

void GridFit::place() {
    auto* containerRt = getComponent<RectTransform>();
    if (!containerRt) return;
    // The container's own height is its view's; the lengthening below comes on top.
    containerRt->offsetMax.y = 0;
    // Measured after the reset: if 900 of rows need 400 more than a 500 high view, measuring the
    // lengthened 900 would give a lengthening of 0 next time.
    const Vec2 panel = LayoutSize(&gameObject());
    laidOutWidth = panel.x;
    GridLayoutInput in = input;
    in.panelWidth = panel.x;
    in.panelHeight = panel.y;
    in.count = static_cast<int>(entries.size());
    const GridLayout grid = LayoutGrid(in);
    containerRt->offsetMax.y = grid.lengthening;
    // A thin gap keeps neighbouring entries apart.
    const Vec2 gap{kGridEntryGap / 2, kGridEntryGap / 2};
    for (std::size_t k = 0; k < entries.size(); ++k) {
        RectTransform* rt = entries[k].get();
        // An entry that is gone leaves its cell empty; the later ones keep their places.
        if (!rt) continue;
        // Half the gap comes off each side: 6 at the grid's edge, 12 between neighbours.
        rt->offsetMin = grid.cellOffsets[k] + gap;
        rt->offsetMax = grid.cellOffsets[k] + grid.cellSize - gap;
    }
    // A shorter grid than before must not stay scrolled past its end.
    if (GameObject* view = gameObject().parent()) {
        if (auto* scroll = view->getComponent<ScrollView>()) scroll->clampContent();
    }
}

}  // namespace gw
