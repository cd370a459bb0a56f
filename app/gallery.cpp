/*
 * Builds the art gallery as scene objects and switches between its pages. Small helpers at the top
 * make a placed object, a text, a panel and a card, and the page builders combine them with fixed
 * coordinates. wireGallery sets up the canvas, background and header, then builds each page and
 * records its pointer and title in the Gallery component. The Previous and Next buttons call that
 * component, which leaves one page active and rewrites the header text. The two lists are matched
 * by index, so they must grow together and in the same order.
 */
#include "app/gallery.h"

#include <string>

#include "engine/engine.h"
#include "engine/look.h"
#include "engine/scene.h"
#include "engine/ui.h"
#include "engine/visual/fire_animation.h"
#include "engine/visual/pop_in.h"
#include "engine/visual/rotate.h"
#include "match/picture_lists.h"

namespace gw {

namespace {

// The anchor is a fraction of the parent, and the offset from it places the centre of the new
// object. Callers that think in top-left corners therefore add half the size first. x grows to the
// right and y grows downwards.
GameObject& node(Scene& s, const std::string& name, GameObject* parent, Vec2 anchor, Vec2 size,
                 Vec2 offset = {}) {
    GameObject& o = s.create(name, parent);
    o.addComponent<RectTransform>().place(anchor, size, offset);
    return o;
}

// Returns the Text so that wireGallery can reach the object that holds it and hand it to the
// gallery as its title.
Text& label(Scene& s, const std::string& name, GameObject* parent, const std::string& text,
            Vec2 anchor, Vec2 size, Vec2 offset, float fontSize, Color color = look::ink,
            bool bold = false) {
    GameObject& o = node(s, name, parent, anchor, size, offset);
    auto& t = o.addComponent<Text>();
    t.text = text;
    t.fontSize = fontSize;
    t.color = color;
    t.bold = bold;
    return t;
}

// Adds the Image to an object that is already placed, and returns it so that callers can go on to
// set an outline.
Image& panel(GameObject& o, Color c, float radius, bool shadow = false) {
    auto& img = o.addComponent<Image>();
    img.color = c;
    img.cornerRadius = radius;
    img.shadow = shadow;
    return img;
}

// A small card: the white face with the picture large in the middle.
void card(Scene& s, const std::string& name, GameObject* parent, const std::string& picture,
          Vec2 pos, float size) {
    // Here pos is the top left corner. A card of size 64 at {48, 5} gets its centre at {80, 37}.
    GameObject& c = node(s, name, parent, {0, 0}, {size, size}, pos + Vec2{size / 2, size / 2});
    auto& face = c.addComponent<Image>();
    face.sprite = "@card/face";
    face.shadow = true;
    face.cornerRadius = size * look::cardCornerFraction;
    GameObject& pic = node(s, name + "_Picture", &c, {0.5f, 0.5f},
                           {size * look::cardPictureFraction, size * look::cardPictureFraction});
    pic.addComponent<Image>().sprite = picture;
}

// Stretches the page over the whole root, so the builders can place things in the root's
// coordinates.
GameObject& page(Scene& s, GameObject* root, const std::string& name) {
    GameObject& p = s.create(name, root);
    p.addComponent<RectTransform>().stretch();
    p.addComponent<PopIn>().fromScale = 0.95f;
    return p;
}

// Lays the sets out in three columns, each as an equation of two cards and their combined picture.
// The prefix keeps object names of different packs apart, because every pack counts its sets from
// 0.
void packPage(Scene& s, GameObject& p, const std::vector<pictures::MemoSet>& sets,
              const std::string& prefix) {
    const float cell = 64, colWidth = 410;
    for (std::size_t i = 0; i < sets.size(); ++i) {
        // Sets run left to right, then down. Set 4 falls in column 1, row 1, so its top left
        // corner is at {440, 178} and its centre at {635, 215}.
        const int col = static_cast<int>(i % 3), row = static_cast<int>(i / 3);
        const Vec2 at{30 + col * colWidth, 96 + row * (cell + 18)};
        GameObject& setRow =
            node(s, prefix + "_Set" + std::to_string(i), &p, {0, 0}, {colWidth - 20, cell + 10},
                 at + Vec2{(colWidth - 20) / 2, (cell + 10) / 2});
        panel(setRow, look::panel.withAlpha(0.85f), look::radiusMedium);
        const auto& set = sets[i];
        const std::string id = prefix + std::to_string(i);
        label(s, id + "_No", &setRow, std::to_string(i + 1), {0, 0.5f}, {36, cell}, {26, 0},
              look::textSmall, look::inkMuted, true);
        card(s, id + "_A", &setRow, set.first, {48, 5}, cell);
        // Card A ends at x 112, the sign's box spans 118 to 148 and card B starts at 154, which
        // leaves 6 on both sides. These numbers depend on one another, so change them together.
        label(s, id + "_Plus", &setRow, "+", {0, 0.5f}, {30, cell}, {48 + cell + 6 + 15, 0},
              look::textHeading, look::accentDark, true);
        card(s, id + "_B", &setRow, set.second, {48 + cell + 42, 5}, cell);
        // The same spacing again: card B ends at 218, this box spans 224 to 254 and card C starts
        // at 260.
        label(s, id + "_Eq", &setRow, "=", {0, 0.5f}, {30, cell}, {48 + 2 * cell + 48 + 15, 0},
              look::textHeading, look::accentDark, true);
        card(s, id + "_C", &setRow, set.combined, {48 + 2 * cell + 84, 5}, cell);
    }
}

void avatarPage(Scene& s, GameObject& p, const Resources& res) {
    const auto avatars = pictures::loadAvatars(res);
    for (std::size_t i = 0; i < avatars.size(); ++i) {
        const int col = static_cast<int>(i % 8), row = static_cast<int>(i / 8);
        // Eight tiles of 140 with gaps of 12 end at x 1244. Three rows end at y 530, just above
        // the flag title's box at 540, so up to 24 avatars leave the flags clear.
        const Vec2 at{40 + col * 152.0f, 90 + row * 150.0f};
        GameObject& tile =
            node(s, "avatar_" + std::to_string(i), &p, {0, 0}, {140, 140}, at + Vec2{70, 70});
        panel(tile, look::panel, look::radiusMedium, true);
        GameObject& pic =
            node(s, "avatar_" + std::to_string(i) + "_Picture", &tile, {0.5f, 0.4f}, {84, 84});
        pic.addComponent<Image>().sprite = avatars[i].picture;
        label(s, "avatar_" + std::to_string(i) + "_Name", &tile, avatars[i].name, {0.5f, 1},
              {136, 30}, {0, -20}, look::textTiny, look::ink, true);
    }
    const auto flags = pictures::loadFlags(res);
    label(s, "flags_Title", &p, "Languages", {0, 0}, {300, 40}, {190, 560}, look::textBody,
          look::ink, true);
    for (std::size_t i = 0; i < flags.size(); ++i) {
        // Flag centres start at x 400 and step by 130. The fifth tile ends at 975; a sixth would
        // reach 1105 and overlap the coin, whose left edge is at 1052.
        GameObject& f =
            node(s, "flag_" + flags[i].name, &p, {0, 0}, {110, 110}, {400 + i * 130.0f, 590});
        panel(f, look::panel, look::radiusMedium, true);
        GameObject& pic =
            node(s, "flag_" + flags[i].name + "_Picture", &f, {0.5f, 0.42f}, {70, 70});
        pic.addComponent<Image>().sprite = flags[i].picture;
        label(s, "flag_" + flags[i].name + "_Name", &f, flags[i].name, {0.5f, 1}, {110, 26},
              {0, -16}, look::textTiny);
    }
    GameObject& coin = node(s, "coin", &p, {0, 0}, {96, 96}, {1100, 590});
    coin.addComponent<Image>().sprite = "@coin";
    GameObject& star = node(s, "star", &p, {0, 0}, {80, 80}, {1200, 590});
    star.addComponent<Image>().sprite = "@star";
}

// The numbers of backs, flame frames and backgrounds are fixed in the loops, so added art appears
// only once the matching bound is raised. Sprites count from 0 while the captions count from 1.
void backPage(Scene& s, GameObject& p) {
    for (int i = 0; i < 5; ++i) {
        GameObject& b =
            node(s, "back_" + std::to_string(i), &p, {0, 0}, {150, 150}, {120 + i * 175.0f, 180});
        auto& img = b.addComponent<Image>();
        img.sprite = "@back/" + std::to_string(i);
        img.shadow = true;
        img.cornerRadius = 150 * look::cardCornerFraction;
        // The caption belongs to the page, not to the card back. The back ends at y 255 and the
        // caption's box starts at 263.
        label(s, "back_" + std::to_string(i) + "_Name", &p, "Backcard " + std::to_string(i + 1),
              {0, 0}, {170, 30}, {120 + i * 175.0f, 278}, look::textSmall, look::ink, true);
    }
    // The flame frames, and the whole flame playing in a loop.
    GameObject& fire = node(s, "fire", &p, {0, 0}, {110, 140}, {1080, 180});
    fire.addComponent<Image>().sprite = "@fire/0";
    auto& anim = fire.addComponent<FireAnimation>();
    anim.isDestroyAfterFinishAnim = false;
    for (int i = 0; i < 8; ++i) anim.fireAnimation.push_back("@fire/" + std::to_string(i));
    GameObject& spin = node(s, "spinner", &p, {0, 0}, {64, 64}, {1200, 180});
    spin.addComponent<Image>().sprite = "@star";
    spin.addComponent<Rotate>().rotateSpeed = 90;
    for (int i = 0; i < 3; ++i) {
        // Centres at x 220, 640 and 1060 leave 36 between backgrounds that are 384 wide.
        const Vec2 c{220 + i * 420.0f, 480};
        GameObject& bg = node(s, "background_" + std::to_string(i), &p, {0, 0}, {384, 216}, c);
        auto& img = bg.addComponent<Image>();
        img.sprite = "@background/" + std::to_string(i);
        img.preserveAspect = false;
        // The table is a child of the background and its objects are a child of the table. The
        // objects share the table's size and centre, so the two pictures line up.
        GameObject& t = node(s, "table_" + std::to_string(i), &bg, {0.5f, 0.58f}, {300, 169});
        t.addComponent<Image>().sprite = "@table/" + std::to_string(i);
        GameObject& o = node(s, "tableObjects_" + std::to_string(i), &t, {0.5f, 0.5f}, {300, 169});
        o.addComponent<Image>().sprite = "@tableObjects/" + std::to_string(i);
        label(s, "background_" + std::to_string(i) + "_Name", &p,
              "Background " + std::to_string(i + 1), {0, 0}, {300, 30}, c + Vec2{0, 130},
              look::textSmall, look::ink, true);
    }
}

void lookPage(Scene& s, GameObject& p) {
    // This local name hides the card() helper for the rest of the function.
    GameObject& card = node(s, "look_Panel", &p, {0, 0}, {560, 520}, {330, 370});
    panel(card, look::panel, look::radiusLarge, true).outline = look::panelOutline;
    label(s, "look_Title", &card, "Settings", {0.5f, 0}, {500, 60}, {0, 46}, look::textHeading,
          look::ink, true);
    struct Kind {
        const char* name;
        look::ButtonColors colors;
        bool on;
    };
    const Kind kinds[] = {
        {"Play", look::primaryButton, true},    {"Online", look::secondaryButton, true},
        {"Confirm", look::confirmButton, true}, {"Leave", look::dangerButton, true},
        {"Later", look::quietButton, true},     {"Locked", look::primaryButton, false}};
    // The bound must match the number of entries in kinds. A fourth row of buttons would be
    // centred at y 440, on top of the input field, which covers 388 to 452.
    for (int i = 0; i < 6; ++i) {
        // Fills two columns and three rows, measured from the top centre of the panel. Entry 3,
        // "Leave", lands at {130, 240}.
        const Vec2 at{-130.0f + (i % 2) * 260.0f, 140.0f + (i / 2) * 100.0f};
        GameObject& b = node(s, std::string("look_Button_") + kinds[i].name, &card, {0.5f, 0},
                             {240, look::buttonHeight}, at);
        // The disabled colour is chosen here by hand, from the same flag that sets interactable
        // below.
        auto& img = panel(b, kinds[i].on ? kinds[i].colors.normal : kinds[i].colors.disabled,
                          look::radiusLarge, true);
        (void)img;
        auto& btn = b.addComponent<Button>();
        btn.interactable = kinds[i].on;
        label(s, std::string("look_Button_") + kinds[i].name + "_Text", &b, kinds[i].name,
              {0.5f, 0.5f}, {220, 60}, {}, look::textButton, kinds[i].colors.text, true);
    }
    // The field and the slider hang from the panel's bottom edge, so a negative y moves them up.
    GameObject& field = node(s, "look_InputField", &card, {0.5f, 1}, {500, 64}, {0, -100});
    panel(field, Color::white(), look::radiusSmall).outline = look::panelOutline;
    field.addComponent<InputField>().placeholder = "Your name";
    GameObject& slider = node(s, "look_Slider", &card, {0.5f, 1}, {500, 36}, {0, -40});
    slider.addComponent<Slider>().setValue(0.6f);

    GameObject& type = node(s, "look_Type", &p, {0, 0}, {560, 520}, {950, 370});
    panel(type, look::panel.withAlpha(0.92f), look::radiusLarge, true);
    const float sizes[] = {look::textTitle, look::textHeading, look::textButton,
                           look::textBody,  look::textSmall,   look::textTiny};
    // y is the top of the next sample. A size of 20 at y 50 takes a height of 28, is centred at
    // 64, and moves y on to 86.
    float y = 50;
    for (float sz : sizes) {
        label(s, "look_Type_" + std::to_string(static_cast<int>(sz)), &type,
              "Find 3 memos " + std::to_string(static_cast<int>(sz)), {0, 0}, {520, sz * 1.4f},
              {280, y + sz * 0.7f}, sz, look::ink, sz >= look::textButton);
        y += sz * 1.4f + 8;
    }
    for (int i = 0; i < 4; ++i) {
        // The chips are anchored to the bottom left corner, and the last one ends at x 510 of the
        // panel's 560.
        GameObject& chip = node(s, "look_Player_" + std::to_string(i), &type, {0, 1}, {110, 48},
                                {80 + i * 125.0f, -60});
        // playerColors needs at least four entries for this loop.
        panel(chip, look::playerColors[static_cast<std::size_t>(i)], look::radiusPill, true);
        label(s, "look_Player_" + std::to_string(i) + "_Text", &chip, "P" + std::to_string(i + 1),
              {0.5f, 0.5f}, {100, 40}, {}, look::textSmall, look::inkOnDark, true);
    }
}

}  // namespace

// Accepts any step past either end and wraps round, so NextPage and PreviousPage need no range
// checks of their own.
void Gallery::ShowPage(int page) {
    // Without pages the remainder below would divide by zero. This also covers awake() running
    // before any page has been added.
    if (pages.empty()) return;
    const int n = static_cast<int>(pages.size());
    // In C++ the remainder of a negative number is negative or zero, hence the added n. With 5
    // pages, -1 gives -1, then 4, the last page; 5 gives 0.
    current_ = ((page % n) + n) % n;
    for (int i = 0; i < n; ++i) pages[static_cast<std::size_t>(i)]->setActive(i == current_);
    // The title is optional: pages still switch when there is no title object or it has no Text.
    if (title)
        if (auto* t = title->getComponent<Text>())
            t->text = titles[static_cast<std::size_t>(current_)] + "   " +
                      std::to_string(current_ + 1) + " / " + std::to_string(n);
}

void wireGallery(Scene& s) {
    GameObject& root = s.create("Gallery_Canvas");
    root.addComponent<Canvas>();
    root.addComponent<RectTransform>().stretch();
    GameObject& bg = s.create("gallery_Background", &root);
    bg.addComponent<RectTransform>().stretch();
    auto& bgi = bg.addComponent<Image>();
    bgi.sprite = "@background/0";
    bgi.preserveAspect = false;
    // The background fills the whole canvas, so it is kept from taking pointer hits.
    bgi.raycastTarget = false;

    GameObject& header = node(s, "gallery_Header", &root, {0.5f, 0}, {1240, 64}, {0, 42});
    panel(header, look::panel.withAlpha(0.92f), look::radiusLarge, true);
    // Starts empty because ShowPage writes the text. The box spans x 170 to 1070 of the header,
    // which leaves 5 between it and the button on either side.
    Text& title = label(s, "gallery_Title", &header, "", {0.5f, 0.5f}, {900, 56}, {},
                        look::textHeading, look::ink, true);

    auto& gallery = root.addComponent<Gallery>();
    gallery.title = &title.gameObject();
    const Resources& res = s.engine().resources();
    // packNames and packTitles are read with the same index, so their orders must agree. Nothing
    // here calls ShowPage; the first page is chosen by the gallery's awake().
    for (std::size_t k = 0; k < pictures::packNames.size(); ++k) {
        const auto sets = pictures::loadPack(res, pictures::packNames[k]);
        GameObject& p = page(s, &root, std::string("gallery_Pack_") + pictures::packNames[k]);
        packPage(s, p, sets, pictures::packNames[k]);
        gallery.pages.push_back(&p);
        gallery.titles.push_back(std::string(pictures::packTitles[k]) + " (" +
                                 std::to_string(sets.size()) + " sets)");
    }
    GameObject& av = page(s, &root, "gallery_Avatars");
    avatarPage(s, av, res);
    gallery.pages.push_back(&av);
    gallery.titles.push_back("Avatars, flags and the coin");
    GameObject& backs = page(s, &root, "gallery_Backs");
    backPage(s, backs);
    gallery.pages.push_back(&backs);
    gallery.titles.push_back("Card backs and backgrounds");
    GameObject& lk = page(s, &root, "gallery_Look");
    lookPage(s, lk);
    gallery.pages.push_back(&lk);
    gallery.titles.push_back("Buttons, panels and type");

    auto navButton = [&](const std::string& name, const std::string& text, float x, bool next) {
        // x is measured from the header edge the button is anchored to, so 90 and -90 both leave a
        // margin of 15 beside a button 150 wide.
        GameObject& b = node(s, name, &header, {next ? 1.0f : 0.0f, 0.5f}, {150, 48}, {x, 0});
        panel(b, look::primaryButton.normal, look::radiusPill, true);
        // The listener runs long after this function has returned, so it copies next and refers
        // only to the gallery component, which the scene's root object carries.
        b.addComponent<Button>().onClick.addListener(gallery, [&gallery, next] {
            if (next)
                gallery.NextPage();
            else
                gallery.PreviousPage();
        });
        label(s, name + "_Text", &b, text, {0.5f, 0.5f}, {140, 40}, {}, look::textSmall,
              look::inkOnDark, true);
    };
    navButton("gallery_Previous", "Previous", 90, false);
    navButton("gallery_Next", "Next", -90, true);
}

}  // namespace gw
