// MessagePanel: the short notices every part of the game shows (the online menu's message
// panel): a line for 1.5 seconds, a newer one replacing it (notices of one frame follow each
// other instead), warnings in red, and a permanent notice after which no other is shown.
#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <string>

#include "engine/component.h"

namespace gw {

class ScreenHooks;

class MessagePanel : public ComponentOf<MessagePanel> {
  public:
    std::string_view typeName() const override { return "MessagePanel"; }
    static constexpr float kShownSeconds = 1.5f;

    GameObject* meldungPanel = nullptr;
    /// An opaque plate under the see-through panel, so the screen below never shows
    /// through the notice's text; shown and hidden with it.
    GameObject* meldungPlate = nullptr;
    GameObject* meldungTxt = nullptr;
    bool isPermanentlyPanelOn = false;

    void ShowMeldePanel(const std::string& message);
    /// In red; `seconds` on screen (a notice the player must read stays longer).
    void ShowWarningMeldePanel(const std::string& message, float seconds = kShownSeconds);
    void ShowPermanentlyPanel(const std::string& message);
    void HideMeldePanel();
    bool IsShown() const;
    /// Disabled after it was shown on screen (the scene is going): a notice now is not seen.
    bool IsGoing() const { return going_; }

    /// The panel of the scene's controller object, or nullptr.
    static MessagePanel* of(Scene& scene);
    void describe(FieldWriter& out) const override;
    void awake() override;
    void onEnable() override { going_ = false; }
    void onDisable() override { going_ = true; }

  private:
    struct Notice {
        std::string message;
        bool warning = false;
        float seconds = kShownSeconds;
    };
    ScreenHooks* hooks_ = nullptr;
    bool going_ = false;
    std::optional<std::uint64_t> shownFrame_;  ///< the frame the shown notice came in
    std::deque<Notice> following_;             ///< notices of that same frame, shown after it
    void show(const std::string& message, bool warning, float seconds = kShownSeconds);
    void display(const Notice& n);
};

}  // namespace gw
