// Keeping the secondary window full screen: what is asked of a window manager after each
// thing it shows, with no window.
#include <gtest/gtest.h>

#include <vector>

#include "platform_window/fullscreen_keeper.h"

namespace pralune::test {
namespace {

using namespace std::chrono_literals;
using platform::FullscreenAsk;
using platform::FullscreenKeeper;
using platform::FullscreenSeen;

constexpr FullscreenSeen HELD{true, true, true};          // full screen on its display
constexpr FullscreenSeen MOVED{true, false, false};       // a step on the way, or left
constexpr FullscreenSeen IN_PLACE{true, false, true};     // in place, state not set
constexpr FullscreenSeen UNMAPPED{false, false, false};

struct Step {
    std::chrono::milliseconds at;  // since full screen was asked for
    FullscreenSeen seen;
    FullscreenAsk ask;
    bool withheld;
};
struct Case {
    const char* what;
    std::vector<Step> steps;
};

TEST(FullscreenKeeper, CountsItsAsksNotTheChangesItIsShown) {
    const std::vector<Case> cases = {
        {"in-between states of one answer ask nothing; the answer frees the focus",
         {{10ms, MOVED, FullscreenAsk::None, true},
          {20ms, MOVED, FullscreenAsk::None, true},
          {30ms, IN_PLACE, FullscreenAsk::None, true},
          {40ms, MOVED, FullscreenAsk::None, true},
          {50ms, HELD, FullscreenAsk::None, false}}},
        {"a manager that refuses is asked three times, each once its answer is due, then left",
         {{10ms, MOVED, FullscreenAsk::None, true},
          {500ms, MOVED, FullscreenAsk::Refit, true},
          {600ms, MOVED, FullscreenAsk::None, true},
          {1000ms, IN_PLACE, FullscreenAsk::State, true},
          {1500ms, MOVED, FullscreenAsk::Refit, true},
          {2000ms, MOVED, FullscreenAsk::None, true},
          {5000ms, MOVED, FullscreenAsk::None, true}}},
        {"a window taken out of full screen later is asked back at once, with the count new",
         {{10ms, HELD, FullscreenAsk::None, false},
          {2000ms, MOVED, FullscreenAsk::Refit, true},
          {2100ms, HELD, FullscreenAsk::None, false},
          {3000ms, IN_PLACE, FullscreenAsk::State, true},
          {3600ms, MOVED, FullscreenAsk::Refit, true},
          {4200ms, MOVED, FullscreenAsk::Refit, true},
          {4800ms, MOVED, FullscreenAsk::None, true},
          {6000ms, HELD, FullscreenAsk::None, false},
          {7000ms, MOVED, FullscreenAsk::Refit, true}}},
        {"an unmapped window is asked nothing, and its map counts as a change",
         {{600ms, UNMAPPED, FullscreenAsk::None, true},
          {700ms, MOVED, FullscreenAsk::Refit, true}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto start = std::chrono::steady_clock::time_point{} + 1h;
        FullscreenKeeper keeper;
        keeper.entered(start);
        EXPECT_TRUE(keeper.focus_withheld());
        for (const Step& s : c.steps) {
            SCOPED_TRACE(s.at.count());
            EXPECT_EQ(keeper.look(s.seen, start + s.at), s.ask);
            EXPECT_EQ(keeper.focus_withheld(), s.withheld);
        }
    }
}

TEST(FullscreenKeeper, AwaitsAnAnswerOnlyWhileAnAskIsOut) {
    const auto start = std::chrono::steady_clock::time_point{} + 1h;
    FullscreenKeeper keeper;
    EXPECT_FALSE(keeper.answer_due());
    keeper.entered(start);
    EXPECT_EQ(keeper.answer_due(), start + FullscreenKeeper::ANSWER_TIME);
    keeper.look(HELD, start + 100ms);
    EXPECT_FALSE(keeper.answer_due());
    // Once it gave up, nothing is awaited: the loop has no deadline for it.
    for (int i = 1; i <= FullscreenKeeper::MAX_ASKS + 1; ++i) keeper.look(MOVED, start + i * 1s);
    EXPECT_FALSE(keeper.answer_due());
}

}  // namespace
}  // namespace pralune::test
