// ShopData: the product catalogue on the controller object. Given a product number it fills
// one product description (title, price, pictures, chat phrases) that the shop, the
// buy-product panel and the pickers read right after the call.
#pragma once

#include <array>
#include <random>
#include <string>
#include <vector>

#include "engine/component.h"
#include "shop/shop_context.h"

namespace gw {

class Resources;

class ShopData : public ComponentOf<ShopData>, private FindsShopContext {
  public:
    std::string_view typeName() const override { return "ShopData"; }

    // ---- Catalogue lists (wired in the scene, indexed by product index) ----
    std::vector<std::string> avatar_Images;  ///< also every screen's avatar pictures
    std::vector<std::string> memo_Backcards;
    std::vector<std::string> backgrounds;
    std::vector<std::string> tables;
    std::vector<std::string> table_Objects;
    std::vector<std::string> currencies{"@coin"};
    int memoPackCount = 3;  ///< one per memo pack name
    int chatPackCount = 5;  ///< one per chat pack of the chat resource

    // ---- Product description (scratch: each GetProductData overwrites it) ----
    categories category = categories::memo_Packs;
    std::string _title;
    float _price = 0;
    std::string _image;
    std::array<std::string, 4> memo_Images{};
    std::array<std::string, 3> background_Images{};
    std::array<std::string, 6> chatTexts{};
    std::string _currency;

    // ---- Operations ----
    /// Fills the description for a product number; a number outside every block leaves
    /// category, title, price and picture as they were and empties the picture lists.
    void GetProductData(int _productNr);
    /// count distinct pictures of memoSprites, drawn at random (never its last picture).
    std::vector<std::string> GetRandomMemoImages(int count,
                                                 const std::vector<std::string>& memoSprites);
    /// count distinct indices in 0..max-2; needs max > count.
    std::vector<int> GetRandomMemoIndexers(int count, int max);

    // ---- Lists by category ----
    /// How many products a category has: the length of its list.
    int ProductCount(categories c) const;
    /// The avatar picture of a product number (2000000 + i); "" outside the list.
    std::string AvatarSprite(int productNr) const;

    // ---- Wiring ----
    /// The game's lists: avatars from "Pictures/avatars" (name|picture per line), the painted
    /// card backs, backgrounds, tables and table objects, and the coin.
    void LoadDefaultLists(const Resources& resources);
    void seedRandom(std::uint32_t seed) { random_.seed(seed); }
    void describe(FieldWriter& out) const override;

  private:
    std::mt19937 random_{std::random_device{}()};
};

/// The shop-table names of avatars 0-22.
extern const std::array<const char*, 23> kAvatarNames;

}  // namespace gw
