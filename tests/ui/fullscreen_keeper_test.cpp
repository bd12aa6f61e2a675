// Keeping the secondary window full screen: what is asked of a window manager after each
// thing it shows, with no window and a clock of the test's.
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
    // Seen once the manager was silent for its quiet time, not as a change.
    bool quiet = false;
};
using Clock = FullscreenKeeper::Clock;
const Clock::time_point KEEPER_T0{};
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
        {"a manager silent after an answer short of full screen has refused: asked again, three times in all",
         Start::Moving,
         {{MOVED, FullscreenAsk::None, true},
          {MOVED, FullscreenAsk::Move, true, true},
          {IN_PLACE, FullscreenAsk::State, true},
          {IN_PLACE, FullscreenAsk::State, true, true},
          {IN_PLACE, FullscreenAsk::State, true, true},
          {IN_PLACE, FullscreenAsk::None, true, true},
          {IN_PLACE, FullscreenAsk::None, true}}},
        {"an unmapped window is asked nothing",
         Start::Opened,
         {{HELD, FullscreenAsk::None, false}, {UNMAPPED, FullscreenAsk::None, false}, {MOVED, FullscreenAsk::Move, true}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FullscreenKeeper keeper;
        Clock::time_point now = KEEPER_T0;
        keeper.entered(now, c.start == Start::Moving);
        EXPECT_TRUE(keeper.focus_withheld());
        for (std::size_t i = 0; i < c.steps.size(); ++i) {
            SCOPED_TRACE(i);
            const Step& step = c.steps[i];
            if (step.quiet) {
                // Just short of the quiet time nothing is taken as the answer.
                const auto due = keeper.answer_due();
                ASSERT_TRUE(due);
                EXPECT_EQ(keeper.look_quiet(step.seen, *due - std::chrono::milliseconds(1)), FullscreenAsk::None);
                now = *due;
                EXPECT_EQ(keeper.look_quiet(step.seen, now), step.ask);
                // An answer is taken once: what follows is due again only after another ask.
                if (step.ask == FullscreenAsk::None) {
                    EXPECT_FALSE(keeper.answer_due());
                }
            } else {
                now += std::chrono::milliseconds(10);
                EXPECT_EQ(keeper.look(step.seen, now), step.ask);
            }
            EXPECT_EQ(keeper.focus_withheld(), step.withheld);
        }
    }
}

TEST(FullscreenKeeper, ASlowManagerIsNotAskedTwiceEachOfItsStepsStartsTheQuietTimeAnew) {
    using namespace std::chrono_literals;
    FullscreenKeeper keeper;
    keeper.entered(KEEPER_T0);
    ASSERT_EQ(keeper.answer_due(), KEEPER_T0 + FullscreenKeeper::QUIET_TIME);
    // A step of its answer just before the quiet time ran out.
    EXPECT_EQ(keeper.look(MOVED, KEEPER_T0 + FullscreenKeeper::QUIET_TIME - 1ms), FullscreenAsk::None);
    EXPECT_EQ(keeper.look_quiet(MOVED, KEEPER_T0 + FullscreenKeeper::QUIET_TIME + 1ms), FullscreenAsk::None);
    EXPECT_EQ(keeper.look(HELD, KEEPER_T0 + 2 * FullscreenKeeper::QUIET_TIME), FullscreenAsk::None);
    EXPECT_FALSE(keeper.answer_due()) << "nothing is awaited once it is held";
    EXPECT_FALSE(keeper.focus_withheld());
    // Not shown: nothing falls due until it is mapped again.
    keeper.look(IN_PLACE, KEEPER_T0 + 3 * FullscreenKeeper::QUIET_TIME);
    ASSERT_TRUE(keeper.answer_due());
    keeper.look(UNMAPPED, KEEPER_T0 + 3 * FullscreenKeeper::QUIET_TIME);
    EXPECT_FALSE(keeper.answer_due());
}

TEST(FullscreenKeeper, ANewPlaceOrAChangeOfTheMonitorsCountsTheAsksAnew) {
    for (const bool renew : {false, true}) {
        SCOPED_TRACE(renew ? "renewed" : "entered again");
        FullscreenKeeper keeper;
        keeper.entered(KEEPER_T0);
        for (int i = 0; i < FullscreenKeeper::MAX_ASKS; ++i) {
            keeper.look(HELD, KEEPER_T0);
            ASSERT_EQ(keeper.look(IN_PLACE, KEEPER_T0), FullscreenAsk::State);
        }
        keeper.look(HELD, KEEPER_T0);
        ASSERT_EQ(keeper.look(IN_PLACE, KEEPER_T0), FullscreenAsk::None);
        if (renew) {
            keeper.renewed();
        } else {
            keeper.entered(KEEPER_T0);
            keeper.look(HELD, KEEPER_T0);
        }
        EXPECT_EQ(keeper.look(IN_PLACE, KEEPER_T0), FullscreenAsk::State);
    }
}

// A show lasts hours: full screen taken away again minutes after the last time is a spell of
// its own, asked for three times anew; taken away again before the window was held for
// HELD_TIME, it is the same spell.
TEST(FullscreenKeeper, AWindowHeldFullScreenForAWhileGetsItsAsksBack) {
    using namespace std::chrono_literals;
    for (const std::chrono::milliseconds held_for : {FullscreenKeeper::HELD_TIME - 1ms, FullscreenKeeper::HELD_TIME,
                                                   std::chrono::milliseconds(20min)}) {
        SCOPED_TRACE(held_for.count());
        const bool refilled = held_for >= FullscreenKeeper::HELD_TIME;
        FullscreenKeeper keeper;
        Clock::time_point now = KEEPER_T0;
        keeper.entered(now);
        for (int i = 0; i < FullscreenKeeper::MAX_ASKS; ++i) {
            keeper.look(HELD, now += 10ms);
            ASSERT_EQ(keeper.look(IN_PLACE, now += 10ms), FullscreenAsk::State);
        }
        for (int round = 0; round < 2; ++round) {
            SCOPED_TRACE(round);
            // Held, with other changes that leave it held (its title, a restack) on the way,
            // then taken out of full screen `held_for` after it was first seen held.
            const Clock::time_point held_at = now += 10ms;
            keeper.look(HELD, held_at);
            keeper.look(HELD, held_at + held_for / 2);
            now = held_at + held_for;
            for (int i = 0; i < FullscreenKeeper::MAX_ASKS; ++i) {
                EXPECT_EQ(keeper.look(IN_PLACE, now), refilled ? FullscreenAsk::State : FullscreenAsk::None);
                keeper.look(HELD, now += 10ms);
                now += 10ms;
            }
            // Over and over in one spell: three asks, then none.
            EXPECT_EQ(keeper.look(IN_PLACE, now), FullscreenAsk::None);
        }
    }
}

}  // namespace
}  // namespace pralune::test
