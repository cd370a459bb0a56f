// The driver's view of a running match ("match"): the turn, the turn timer, the card turns
// applied, found cards, scores, removed slots and the winner; and "match auto on|off", a local
// player that plays its own turns by itself (one triple per turn, then a miss), for tests.
#pragma once

namespace gw {

class Driver;
class Engine;

void addMatchCommands(Driver& driver, Engine& engine);

}  // namespace gw
