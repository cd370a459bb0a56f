// MatchClock: the rules of the online match's message clock (`timerCountGame`) and of its
// counts (card turns, skips, the games of a series), in one place. Every carried number is
// another device's and may be anything: the comparisons here are made in 64 bits, so no
// argument can overflow them, and a number outside what a match can hold is recognised
// before any arithmetic. Pure functions; the handlers and the turn flow call them.
#pragma once

#include <cstdint>

namespace gw::match_clock {

// ---- Windows ----
/// How far a carried clock may lie from the local one and still be a clock of this match.
/// A match ticks about once a second and once per card turn, so a device that lost its
/// connection for the room's 20 s is a few dozen behind; beyond this it is no clock at all.
inline constexpr int kClockWindow = 1000;
/// The same for card-turn sequence numbers and skip counters.
inline constexpr int kCountWindow = 1000;
/// How many games ahead of the local one a series count may be (a rematch raises it by one).
inline constexpr int kSeriesWindow = 4;
/// A card turn carries the count it makes (n + 1). Every card turn is counted once on every
/// device (copies are dropped), so a number beyond that shows a card turn this device never
/// applied: taking the later ones would replay the turn without it.
inline constexpr int kCardTurnsAhead = 1;

// ---- Staleness: how far behind (stale, dropped) or ahead (missed messages) a clock may be ----
inline constexpr int kDealBehind = 3;   ///< the deal's three messages
inline constexpr int kTickBehind = 1;   ///< ticks, time added, skips and match states
inline constexpr int kTickAhead = 2;    ///< ticks and skips, as the endpoint sees them
inline constexpr int kSkipAhead = 1;    ///< a skip, as the match controller applies it
inline constexpr int kAnswerAhead = 1;  ///< a request for the state this device may answer

// ---- Comparisons (64-bit, never overflowing) ----
/// `carried` lies within `window` of `local`.
bool IsNear(int carried, int local, int window);
/// carried + behind < local: older than the message's rule allows.
bool IsStale(int carried, int local, int behind);
/// carried > local + ahead: shows that this device has missed messages.
bool IsAhead(int carried, int local, int ahead);
/// A series count from another device: this game's or at most kSeriesWindow games newer.
bool IsSeriesCount(int carried, int local);

// ---- The clock ----
/// The clock after another device's card turn that carried `carried`: its clock + 1, held
/// within the window of the local clock and never below 0.
int AfterCardTurn(int carried, int local);
/// One accepted tick.
int AfterTick(int local);

}  // namespace gw::match_clock
