// The look of the game: one warm palette and one component style used by every screen
// and by the window backend, so panels, buttons, cards and texts agree with each other.
// Sizes are canvas units (1280x720 reference); colours are gw::Color.
#pragma once

#include <array>

#include "engine/math.h"

namespace gw::look {

// ---------------------------------------------------------------------------------------
// Palette
// ---------------------------------------------------------------------------------------

// Warm backdrop: a honey-to-terracotta evening, with a wooden table under the board.
inline constexpr Color backgroundTop = Color::hex(0xffd59e);     ///< sky of the menus
inline constexpr Color backgroundBottom = Color::hex(0xf08a5d);  ///< lower edge of the menus
inline constexpr Color table = Color::hex(0x2f7d6d);             ///< felt of the default table
inline constexpr Color tableEdge = Color::hex(0x7a4a2a);         ///< wooden rim of the table

// Surfaces
inline constexpr Color panel = Color::hex(0xfffaf2);             ///< cream panel body
inline constexpr Color panelHeader = Color::hex(0xffe7c2);       ///< band at the top of a panel
inline constexpr Color panelOutline = Color::hex(0xe8c9a0);      ///< thin frame of panels
inline constexpr Color dim = Color(0.10f, 0.06f, 0.04f, 0.55f);  ///< behind modal panels

// Text
inline constexpr Color ink = Color::hex(0x3b2a20);         ///< body text on light surfaces
inline constexpr Color inkMuted = Color::hex(0x8a7264);    ///< hints, placeholders, captions
inline constexpr Color inkOnDark = Color::hex(0xfffaf2);   ///< text on buttons and dark panels
inline constexpr Color inkWarning = Color::hex(0xc8372d);  ///< errors and the last seconds

// Accents
inline constexpr Color accent = Color::hex(0xff7a45);  ///< the game's orange
inline constexpr Color accentDark = Color::hex(0xd9572a);
inline constexpr Color success = Color::hex(0x3fb67a);    ///< found triple, confirm
inline constexpr Color gold = Color::hex(0xf5b82e);       ///< coins, stars, rewards
inline constexpr Color focusRing = Color::hex(0x4d9de0);  ///< focused input field

// ---------------------------------------------------------------------------------------
// Buttons
// ---------------------------------------------------------------------------------------

struct ButtonColors {
    Color normal;
    Color pressed;  ///< darker, drawn 3 units lower with a shorter shadow
    Color disabled;
    Color text;
};

inline constexpr ButtonColors primaryButton{Color::hex(0xff7a45), Color::hex(0xd9572a),
                                            Color::hex(0xd8c8bc), inkOnDark};
inline constexpr ButtonColors secondaryButton{Color::hex(0x4d9de0), Color::hex(0x2f78b8),
                                              Color::hex(0xd8c8bc), inkOnDark};
inline constexpr ButtonColors confirmButton{Color::hex(0x3fb67a), Color::hex(0x2b8d5c),
                                            Color::hex(0xd8c8bc), inkOnDark};
inline constexpr ButtonColors dangerButton{Color::hex(0xe0554a), Color::hex(0xb43a31),
                                           Color::hex(0xd8c8bc), inkOnDark};
inline constexpr ButtonColors quietButton{Color::hex(0xfff1de), Color::hex(0xf2dcc0),
                                          Color::hex(0xeee6de), ink};

/// How much a pressed button sinks (canvas units) and how the disabled look fades.
inline constexpr float buttonPressOffset = 3;
inline constexpr float disabledAlpha = 0.6f;
/// A pressed button's colour when it only has its normal colour.
inline constexpr float pressedDarken = 0.82f;

// ---------------------------------------------------------------------------------------
// Shapes
// ---------------------------------------------------------------------------------------

inline constexpr float radiusSmall = 8;    ///< chips, input fields, slider tracks
inline constexpr float radiusMedium = 16;  ///< cards, list entries
inline constexpr float radiusLarge = 28;   ///< panels, big buttons
inline constexpr float radiusPill = 999;   ///< fully round ends (clamped to half the height)

inline constexpr float outlineWidth = 2;  ///< thin frame of panels and cards

/// A soft drop shadow: offset down, blurred over `blur` units.
struct Shadow {
    Vec2 offset;
    float blur;
    Color color;
};
inline constexpr Shadow shadowSoft{
    {0, 4}, 10, Color(0.23f, 0.12f, 0.05f, 0.22f)};  ///< cards, chips
inline constexpr Shadow shadowRaised{
    {0, 8}, 18, Color(0.23f, 0.12f, 0.05f, 0.30f)};  ///< panels, buttons
inline constexpr Shadow shadowPressed{
    {0, 2}, 4, Color(0.23f, 0.12f, 0.05f, 0.25f)};  ///< pressed buttons

// ---------------------------------------------------------------------------------------
// Cards
// ---------------------------------------------------------------------------------------

inline constexpr Color cardFace = Color::white();
inline constexpr Color cardFrame = Color::hex(0xe6d6c4);
inline constexpr float cardCornerFraction = 0.14f;   ///< corner radius as a share of the card width
inline constexpr float cardPictureFraction = 0.70f;  ///< picture size as a share of the card width
/// The key focus frame ("@card/focus") around a card, as a share of the card's size.
inline constexpr float cardFocusScale = 1.16f;
inline constexpr float foundScale = 0.85f;     ///< a found triple settles this much smaller
inline constexpr float foundPopScale = 1.15f;  ///< ... after popping up to this

// ---------------------------------------------------------------------------------------
// Type
// ---------------------------------------------------------------------------------------

// Comfortaa throughout; bold for titles and buttons.
inline constexpr float textTitle = 56;
inline constexpr float textHeading = 40;
inline constexpr float textButton = 32;
inline constexpr float textBody = 28;
inline constexpr float textSmall = 22;
inline constexpr float textTiny = 18;  ///< the smallest size that stays readable at 1280x720

// ---------------------------------------------------------------------------------------
// Spacing and motion
// ---------------------------------------------------------------------------------------

inline constexpr float spacing = 16;              ///< gap between neighbours
inline constexpr float padding = 24;              ///< inside panels
inline constexpr float buttonHeight = 88;         ///< big rounded buttons
inline constexpr float panelOpenSeconds = 0.25f;  ///< panels scale/slide in over this
inline constexpr float cardTurnSeconds = 0.3f;  ///< squeeze to the edge and open on the other side

// ---------------------------------------------------------------------------------------
// Players
// ---------------------------------------------------------------------------------------

/// Colours of the four player slots (scores, turn marker, name chips).
inline constexpr std::array<Color, 4> playerColors{
    Color::hex(0xff7a45),  // slot 0: orange
    Color::hex(0x4d9de0),  // slot 1: blue
    Color::hex(0x3fb67a),  // slot 2: green
    Color::hex(0xb46fd8),  // slot 3: violet
};

/// Darkens a colour by factor (0..1), keeping alpha.
constexpr Color darker(Color c, float factor) {
    return {c.r * factor, c.g * factor, c.b * factor, c.a};
}

}  // namespace gw::look
