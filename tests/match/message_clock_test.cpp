// The online match's clock and count rules: carried numbers are another device's and may be
// anything, so every comparison holds at the ends of the int range.
#include <gtest/gtest.h>

#include <climits>

#include "match/match_clock.h"

namespace gw {
namespace {

TEST(MessageClock, ComparisonsHoldAtTheEndsOfTheIntRange) {
    namespace mc = match_clock;
    struct Case {
        int carried, local;
        bool stale, ahead, near, series;  // stale by 1, ahead by 2, within the clock window
    };
    const Case cases[] = {
        {10, 10, false, false, true, true},
        {8, 10, true, false, true, false},
        {9, 10, false, false, true, false},
        {12, 10, false, false, true, true},
        {13, 10, false, true, true, true},
        {15, 10, false, true, true, false},
        {INT_MAX, 10, false, true, false, false},
        {INT_MIN, 10, true, false, false, false},
        {INT_MAX, INT_MAX, false, false, true, true},
        {INT_MIN, INT_MAX, true, false, false, false},
        {INT_MAX, INT_MIN, false, true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.carried) + " against " + std::to_string(c.local));
        EXPECT_EQ(mc::IsStale(c.carried, c.local, 1), c.stale);
        EXPECT_EQ(mc::IsAhead(c.carried, c.local, 2), c.ahead);
        EXPECT_EQ(mc::IsNear(c.carried, c.local, mc::kClockWindow), c.near);
        EXPECT_EQ(mc::IsSeriesCount(c.carried, c.local), c.series);
    }
    // The clock a card turn leaves: the sender's + 1, held within the window and the range.
    EXPECT_EQ(mc::AfterCardTurn(41, 40), 42);
    EXPECT_EQ(mc::AfterCardTurn(INT_MAX, 40), 40 + mc::kClockWindow);
    EXPECT_EQ(mc::AfterCardTurn(INT_MIN, 40), 0);
    EXPECT_EQ(mc::AfterCardTurn(INT_MAX, INT_MAX), INT_MAX);
    EXPECT_EQ(mc::AfterTick(INT_MAX), INT_MAX);
}

}  // namespace
}  // namespace gw
