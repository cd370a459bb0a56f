// MessagePanel: the short notices every part of the game shows (the online menu's message
// panel): a line for 1.5 seconds, a newer one replacing it, warnings in red, and a
// permanent notice after which no other is shown.
#pragma once

#include <string>

#include "engine/component.h"

namespace gw {

class MessagePanel : public ComponentOf<MessagePanel> {
  public:
    std::string_view typeName() const override { return "MessagePanel"; }

    GameObject* meldungPanel = nullptr;
    /// An opaque plate under the see-through panel, so the screen below never shows
    /// through the notice's text; shown and hidden with it.
    GameObject* meldungPlate = nullptr;
    GameObject* meldungTxt = nullptr;
    bool isPermanentlyPanelOn = false;

    void ShowMeldePanel(const std::string& message);
    void ShowWarningMeldePanel(const std::string& message);
    void ShowPermanentlyPanel(const std::string& message);
    void HideMeldePanel();
    bool IsShown() const;

    /// The panel of the scene's controller object, or nullptr.
    static MessagePanel* of(Scene& scene);
    void describe(FieldWriter& out) const override;

  private:
    void show(const std::string& message, bool warning);
};

}  // namespace gw
