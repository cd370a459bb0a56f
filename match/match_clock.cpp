/*
 * Judges carried clocks and counts against local ones and computes the next clock, widening before
 * arithmetic and narrowing only results already bounded to int.
 */
#include "match/match_clock.h"

#include <algorithm>
#include <limits>

namespace gw::match_clock {

namespace {
using Wide = std::int64_t;
constexpr Wide kLargest = std::numeric_limits<int>::max();
}  // namespace

bool IsNear(int carried, int local, int window) {
    const Wide d = Wide{carried} - Wide{local};
    return d >= -Wide{window} && d <= Wide{window};
}

bool IsStale(int carried, int local, int behind) {
    return Wide{carried} + Wide{behind} < Wide{local};
}

bool IsAhead(int carried, int local, int ahead) {
    return Wide{carried} > Wide{local} + Wide{ahead};
}

bool IsSeriesCount(int carried, int local) {
    const Wide d = Wide{carried} - Wide{local};
    return d >= 0 && d <= kSeriesWindow;
}

int AfterCardTurn(int carried, int local) {
    // With local 100, a carried 5000 gives 1100, while -5000 gives -900, which the second clamp
    // raises to 0.
    const Wide next =
        std::clamp(Wide{carried} + 1, Wide{local} - kClockWindow, Wide{local} + kClockWindow);
    return static_cast<int>(std::clamp(next, Wide{0}, kLargest));
}

// At the largest int the clock stays there, since the sum is capped before narrowing.
int AfterTick(int local) { return static_cast<int>(std::min(Wide{local} + 1, kLargest)); }

}  // namespace gw::match_clock
