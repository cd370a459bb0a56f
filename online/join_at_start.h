// JoinAtStart: a friends' room code given when the game starts (a link opened on the page,
// `--join` natively) takes the player online and into that room, as soon as the title screen
// shows (after the first start's tutorial). The code is checked as a typed one is and joined
// through LaunchManager like a code typed into the join dialog; it is used once per process.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "engine/component.h"

namespace gw {

namespace online_names {
/// The notice for a code that cannot name any room.
inline constexpr const char* kBadRoomCode = "This room code is not valid!";
}  // namespace online_names

class JoinAtStart : public ComponentOf<JoinAtStart> {
  public:
    std::string_view typeName() const override { return "JoinAtStart"; }

    // ---- Wiring ----
    /// The code still to join; shared with the process, so a scene reload (the tutorial's
    /// end) keeps it, and emptied once it is used or refused.
    std::shared_ptr<std::string> pendingCode;
    /// Called before going online, as the Online button does (the embedded relay).
    std::function<void()> prepareRelay;

    // ---- Component ----
    void update(float dt) override;
    void describe(FieldWriter& out) const override;

  private:
    enum class Step { WaitingForTitle, Connecting };
    Step step_ = Step::WaitingForTitle;
    std::string room_;  ///< the checked room name, while connecting
};

}  // namespace gw
