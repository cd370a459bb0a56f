#include "screens/title_logo.h"

#include <cmath>

#include "match/picture_lists.h"

namespace gw {

using namespace ui_kit;

namespace {

constexpr float kCard = 72;  // side of a side card; the front card is larger
constexpr float kFrontCard = 82;
constexpr float kShadowShare = 288.0f / 256.0f;  // "@shadow/card" holds the card in its middle
constexpr float kNameSize = 76;
constexpr float kOutline = 4;  // the cream rim around the letters
constexpr int kOutlineCopies = 12;

/// A placed object without a picture: a frame for the logo's parts.
GameObject& frame(Scene& scene, GameObject& parent, const std::string& name, const Place& p) {
    GameObject& o = scene.create(name, &parent);
    o.addComponent<RectTransform>().place(p.anchor, p.size, p.offset);
    return o;
}

Image& still(Image& image) {
    image.raycastTarget = false;
    return image;
}

/// One card of the fan, centred on `centre` (from the logo's left middle), turned by degrees
/// (counter-clockwise). Its shadow is a picture turned with it: a panel shadow stays upright.
void fanCard(Scene& scene, GameObject& logo, const std::string& name, const std::string& picture,
             Vec2 centre, float side, float degrees) {
    const float s = side * kShadowShare;
    Image& shadow = still(ui_kit::picture(scene, logo, name + "Shadow", "@shadow/card",
                                          at(0, 0.5f, s, s, centre.x, centre.y + 4)));
    shadow.gameObject().transform.rotation = degrees;
    Image& face = still(ui_kit::picture(scene, logo, name, "@card/face",
                                        at(0, 0.5f, side, side, centre.x, centre.y)));
    face.gameObject().transform.rotation = degrees;
    const float p = side * look::cardPictureFraction;
    still(
        ui_kit::picture(scene, face.gameObject(), name + "Picture", picture, at(0.5f, 0.5f, p, p)));
}

Text& nameLayer(Scene& scene, GameObject& logo, const std::string& name, Vec2 offset, Color c) {
    // The name's box: right of the fan, the rest of the logo's width.
    constexpr float left = 196, width = kTitleLogoSize.x - left;
    Text& t = label(scene, logo, name, "Gallowind",
                    at(0, 0.5f, width, 90, left + width / 2 + offset.x, offset.y), kNameSize, c);
    t.bold = true;
    t.wrap = false;  // one line whatever the box; the box holds a line of this size
    return t;
}

}  // namespace

LogoPictures logoPicturesFrom(const Resources& resources) {
    const auto sets = pictures::loadPack(resources, pictures::packNames[0]);
    if (sets.empty()) return {"\u2600\uFE0F", "\u2601\uFE0F", "\u26C5"};
    return {sets.front().first, sets.front().second, sets.front().combined};
}

GameObject& buildTitleLogo(Scene& scene, GameObject& parent, const Place& place,
                           const LogoPictures& pictures) {
    GameObject& logo = frame(scene, parent, "gameLogo", place);

    // The fan: the two singles lean outwards, the combined picture stands in front of them.
    fanCard(scene, logo, "gameLogoCard_0", pictures[0], {46, 8}, kCard, 14);
    fanCard(scene, logo, "gameLogoCard_1", pictures[1], {146, 8}, kCard, -14);
    fanCard(scene, logo, "gameLogoCard_2", pictures[2], {96, -2}, kFrontCard, 0);

    // The name: a soft shadow, a cream rim made of copies around the letters, the orange fill.
    nameLayer(scene, logo, "gameTitleShadow", {0, 6}, look::ink.withAlpha(0.35f));
    for (int k = 0; k < kOutlineCopies; ++k) {
        const float a = 2.0f * 3.14159265f * static_cast<float>(k) / kOutlineCopies;
        nameLayer(scene, logo, "gameTitleRim_" + std::to_string(k),
                  {kOutline * std::cos(a), kOutline * std::sin(a)}, look::panel);
    }
    nameLayer(scene, logo, "gameTitle", {}, look::accent);

    // Two sparkles: a found triple's gold.
    Image& big = still(
        ui_kit::picture(scene, logo, "gameLogoStar_0", "@star", at(0, 0.5f, 32, 32, 200, -38)));
    big.gameObject().transform.rotation = 12;
    Image& small = still(ui_kit::picture(scene, logo, "gameLogoStar_1", "@star",
                                         at(0, 0.5f, 24, 24, kTitleLogoSize.x - 14, 34)));
    small.gameObject().transform.rotation = -10;
    return logo;
}

}  // namespace gw
