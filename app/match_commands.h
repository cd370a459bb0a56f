// Driver commands about the match on screen, for multi-device tests and the soak: `match`
// reports what every device must agree on at the end (found cards, scores, winner) and how
// its reconnections went; `autoplay` lets the game play the local player's online turns.
#pragma once

namespace gw {

class Driver;
class Engine;

/// `match`: the state of the current match as one JSON object.
/// `autoplay on [HITS]`, `autoplay off`: in the local player's online turn a card is turned
/// every 0.7 s of game time, by a hand that turns a whole triple with the chance HITS (0-1,
/// default 0.5) and else cards at random, through the same touches as a person's.
void addMatchCommands(Driver& driver, Engine& engine);

}  // namespace gw
