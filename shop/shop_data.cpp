/*
 * Turns a product number into one shared description on ShopData and supplies the default lists
 * behind it. GetProductData finds the category, subtracts that category's first number to get an
 * index, and uses the index for titles, prices and pictures. The result stays in the object's
 * fields, so a caller has to read or copy it before the next call. Memo packs also pass through
 * the two random helpers, which share one generator. The lists have to be filled, by the scene or
 * by LoadDefaultLists, before products are described or counted.
 */
#include "shop/shop_data.h"

#include <spdlog/spdlog.h>

#include <algorithm>

#include "engine/resources.h"
#include "engine/scene.h"
#include "match/picture_lists.h"
#include "text/chat.h"

namespace gw {

// The position is the avatar's product index, so inserting a name moves all later ones to other
// avatars. GetProductData hands the name to TranslateShop, so its spelling is also the lookup
// text. Index 23 has no name here and becomes "Avatar 24".
const std::array<const char*, 23> kAvatarNames = {
    "Viking",      "Girl",     "Cat",          "Frog",          "Owl",  "Mr Unknown",
    "Mime Artist", "Bird",     "Pumpkin Head", "Ghost",         "Cook", "Princess",
    "Dino",        "Magician", "Little Witch", "Mrs Professor", "Pig",  "Dog",
    "Clown",       "Org",      "Cowgirl",      "Girl 2",        "Fairy"};

namespace {
// Lists can differ in length, so an index outside one of them gives an empty string instead of
// reading past the end.
std::string at(const std::vector<std::string>& list, int i) {
    return i >= 0 && i < static_cast<int>(list.size()) ? list[i] : std::string();
}
}  // namespace

void ShopData::GetProductData(int _productNr) {
    ShopContext& hooks = shopContext(scene());
    const auto c = CategoryOf(_productNr);
    // An empty optional differs from every category, so for an unknown number all three tests hold
    // and every picture and phrase list is emptied before the return below.
    if (c != categories::memo_Packs) memo_Images.fill({});
    if (c != categories::backgrounds) background_Images.fill({});
    if (c != categories::chats) chatTexts.fill({});
    if (!c) {
        spdlog::warn("ShopData: {} is no product number", _productNr);
        return;
    }
    // Zero-based index inside the category. Avatars start at 2000000, so 2000003 gives 3, which
    // picks "Frog" and the fourth avatar picture.
    const int i = _productNr - FirstProductNr(*c);
    category = *c;
    _currency = at(currencies, 0);
    switch (*c) {
        case categories::memo_Packs: {
            _title = i < static_cast<int>(pictures::packTitles.size())
                         ? pictures::packTitles[static_cast<std::size_t>(i)]
                         : "Memo Pack " + std::to_string(i + 1);
            _image.clear();
            const std::vector<std::string> pack =
                hooks.GetMemoPack ? hooks.GetMemoPack(i) : std::vector<std::string>{};
            // Five pictures are the minimum because the last one is never drawn: five leave
            // indices 0 to 3, just enough for four distinct previews.
            if (static_cast<int>(pack.size()) > 4) {
                const auto pictures = GetRandomMemoImages(4, pack);
                std::copy(pictures.begin(), pictures.end(), memo_Images.begin());
            } else {
                memo_Images.fill({});
            }
            break;
        }
        case categories::back_Cards: {
            static constexpr float kPrices[] = {1000, 1000, 1000, 1500, 2500};
            _title = hooks.translator->TranslateShop("Backcard") + " " + std::to_string(i + 1);
            // Index 3 costs 1500 and index 4 costs 2500; an index past the table costs 1000.
            _price = i < 5 ? kPrices[i] : 1000;
            _image = at(memo_Backcards, i);
            break;
        }
        case categories::avatars: {
            std::string name =
                hooks.translator->TranslateShop("Avatar") + " " + std::to_string(i + 1);
            if (i < static_cast<int>(kAvatarNames.size())) name = kAvatarNames[i];
            _title = hooks.translator->TranslateShop(name);
            _price = 500;
            _image = at(avatar_Images, i);
            break;
        }
        case categories::backgrounds: {
            static constexpr float kPrices[] = {0, 5000, 5000};
            _title = hooks.translator->TranslateShop("Background") + " " + std::to_string(i + 1);
            _price = i < 3 ? kPrices[i] : 5000;
            background_Images = {at(backgrounds, i), at(tables, i), at(table_Objects, i)};
            break;
        }
        case categories::chats: {
            _price = 1000;
            _title = hooks.chat ? hooks.chat->GetTitle(_productNr) : std::string();
            if (hooks.chat) {
                const auto phrases = hooks.chat->GetChat(_productNr);
                for (std::size_t k = 0; k < chatTexts.size() && k < phrases.size(); ++k)
                    chatTexts[k] = phrases[k];
            }
            break;
        }
    }
}

std::vector<int> ShopData::GetRandomMemoIndexers(int count, int max) {
    std::vector<int> out;
    if (count <= 0) return out;
    // The loop below ends only once it holds count different values, so it would never finish
    // without this test. Count 4 with max 4 offers just 0, 1 and 2 and is refused.
    if (max - 1 < count) {
        spdlog::warn("ShopData: {} pictures are too few for {} distinct previews", max, count);
        return out;
    }
    std::uniform_int_distribution<int> draw(0, max - 2);
    while (static_cast<int>(out.size()) < count) {
        const int v = draw(random_);
        // A repeated value is dropped and drawn again, so the result keeps the random order of the
        // draws.
        if (std::find(out.begin(), out.end(), v) == out.end()) out.push_back(v);
    }
    return out;
}

std::vector<std::string> ShopData::GetRandomMemoImages(
    int count, const std::vector<std::string>& memoSprites) {
    std::vector<std::string> out;
    for (int k : GetRandomMemoIndexers(count, static_cast<int>(memoSprites.size())))
        out.push_back(memoSprites[k]);
    return out;
}

int ShopData::ProductCount(categories c) const {
    switch (c) {
        case categories::memo_Packs:
            return memoPackCount;
        case categories::back_Cards:
            return static_cast<int>(memo_Backcards.size());
        case categories::avatars:
            return static_cast<int>(avatar_Images.size());
        case categories::backgrounds:
            return static_cast<int>(backgrounds.size());
        case categories::chats:
            return chatPackCount;
    }
    return 0;
}

std::string ShopData::AvatarSprite(int productNr) const {
    return at(avatar_Images, productNr - FirstProductNr(categories::avatars));
}

void ShopData::LoadDefaultLists(const Resources& resources) {
    // Each list is emptied before it is filled, so calling this again replaces the entries instead
    // of doubling them.
    avatar_Images.clear();
    for (const auto& a : pictures::loadAvatars(resources)) avatar_Images.push_back(a.picture);
    if (avatar_Images.empty()) spdlog::warn("ShopData: the avatar pictures are missing");
    memo_Backcards.clear();
    for (int k = 0; k < 5; ++k) memo_Backcards.push_back("@back/" + std::to_string(k));
    backgrounds.clear();
    tables.clear();
    table_Objects.clear();
    // The three lists grow together because one index picks a matching background, table and set
    // of objects.
    for (int k = 0; k < 3; ++k) {
        backgrounds.push_back("@background/" + std::to_string(k));
        tables.push_back("@table/" + std::to_string(k));
        table_Objects.push_back("@tableObjects/" + std::to_string(k));
    }
    currencies = {"@coin"};
    chatPackCount = Chat::kPackCount;
}

void ShopData::describe(FieldWriter& out) const {
    out.field("category", static_cast<int>(category));
    out.field("_title", _title);
    out.field("_price", _price);
    out.field("_image", _image);
}

}  // namespace gw
