// Keeping the secondary window full screen: what is asked of a window manager after each
// thing it shows, with no window and no clock.
#include <gtest/gtest.h>

#include <vector>

#include "platform_window/fullscreen_keeper.h"

namespace pralune::test {
namespace {

using platform::FullscreenAsk;
using platform::FullscreenKeeper;
using platform::FullscreenSeen;

constexpr FullscreenSeen HELD{true, true, true};          // full screen on its monitor
constexpr FullscreenSeen MOVED{true, false, false};       // a step on the way, or left
constexpr FullscreenSeen IN_PLACE{true, false, true};     // in place, state not set
constexpr FullscreenSeen ELSEWHERE{true, true, false};    // full screen on another monitor
constexpr FullscreenSeen UNMAPPED{false, false, false};

enum class Start { Opened, Moving };
struct Step {
    FullscreenSeen seen;
    FullscreenAsk ask;
    bool withheld;
};
struct Case {
    const char* what;
    Start start;
    std::vector<Step> steps;
};

TEST(FullscreenKeeper, AnAskIsAnsweredByWhatTheManagerDoesAndAtMostThreeAreMade) {
    const std::vector<Case> cases = {
        {"in-between states of one answer ask nothing, however many; the answer frees the focus",
         Start::Opened,
         {{MOVED, FullscreenAsk::None, true},
          {IN_PLACE, FullscreenAsk::None, true},
          {MOVED, FullscreenAsk::None, true},
          {UNMAPPED, FullscreenAsk::None, true},
          {HELD, FullscreenAsk::None, false}}},
        {"a manager that never answers is not asked again",
         Start::Opened,
         {{MOVED, FullscreenAsk::None, true}, {IN_PLACE, FullscreenAsk::None, true}, {MOVED, FullscreenAsk::None, true}}},
        {"taken out of full screen in place: the state is asked back",
         Start::Opened,
         {{HELD, FullscreenAsk::None, false}, {IN_PLACE, FullscreenAsk::State, true}, {HELD, FullscreenAsk::None, false}}},
        {"moved off its monitor: laid over it first, the state asked only once it is seen there",
         Start::Opened,
         {{HELD, FullscreenAsk::None, false},
          {MOVED, FullscreenAsk::Move, true},
          {MOVED, FullscreenAsk::None, true},
          {IN_PLACE, FullscreenAsk::State, true},
          {IN_PLACE, FullscreenAsk::None, true},
          {HELD, FullscreenAsk::None, false}}},
        {"full screen on another monitor is off its place too",
         Start::Opened,
         {{HELD, FullscreenAsk::None, false}, {ELSEWHERE, FullscreenAsk::Move, true}}},
        {"a manager that keeps taking full screen away is asked three times, then left alone",
         Start::Opened,
         {{HELD, FullscreenAsk::None, false},
          {IN_PLACE, FullscreenAsk::State, true},
          {HELD, FullscreenAsk::None, false},
          {MOVED, FullscreenAsk::Move, true},
          {IN_PLACE, FullscreenAsk::State, true},
          {HELD, FullscreenAsk::None, false},
          {IN_PLACE, FullscreenAsk::State, true},
          {HELD, FullscreenAsk::None, false},
          {IN_PLACE, FullscreenAsk::None, false},
          {MOVED, FullscreenAsk::None, false},
          {HELD, FullscreenAsk::None, false},
          {IN_PLACE, FullscreenAsk::None, false}}},
        {"moved to a new place: the state waits until the window is seen there",
         Start::Moving,
         {{ELSEWHERE, FullscreenAsk::None, true},
          {MOVED, FullscreenAsk::None, true},
          {IN_PLACE, FullscreenAsk::State, true},
          {HELD, FullscreenAsk::None, false}}},
        {"an unmapped window is asked nothing",
         Start::Opened,
         {{HELD, FullscreenAsk::None, false}, {UNMAPPED, FullscreenAsk::None, false}, {MOVED, FullscreenAsk::Move, true}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FullscreenKeeper keeper;
        keeper.entered(c.start == Start::Moving);
        EXPECT_TRUE(keeper.focus_withheld());
        for (std::size_t i = 0; i < c.steps.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(keeper.look(c.steps[i].seen), c.steps[i].ask);
            EXPECT_EQ(keeper.focus_withheld(), c.steps[i].withheld);
        }
    }
}

TEST(FullscreenKeeper, ANewPlaceOrAChangeOfTheMonitorsCountsTheAsksAnew) {
    for (const bool renew : {false, true}) {
        SCOPED_TRACE(renew ? "renewed" : "entered again");
        FullscreenKeeper keeper;
        keeper.entered();
        for (int i = 0; i < FullscreenKeeper::MAX_ASKS; ++i) {
            keeper.look(HELD);
            ASSERT_EQ(keeper.look(IN_PLACE), FullscreenAsk::State);
        }
        keeper.look(HELD);
        ASSERT_EQ(keeper.look(IN_PLACE), FullscreenAsk::None);
        if (renew) {
            keeper.renewed();
        } else {
            keeper.entered();
            keeper.look(HELD);
        }
        EXPECT_EQ(keeper.look(IN_PLACE), FullscreenAsk::State);
    }
}

}  // namespace
}  // namespace pralune::test
