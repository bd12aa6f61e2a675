// Keeping the keyboard from a player's windows while the player settles: when the main window
// takes it back, with no window and a clock of the test's.
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "platform_window/keyboard_keeper.h"

namespace pralune::test {
namespace {

using namespace std::chrono_literals;
using platform::KeyboardKeeper;
using std::chrono::milliseconds;

constexpr int GUARDED_PLAYER = 4242, OTHER_PLAYER = 777;
constexpr milliseconds SETTLE = KeyboardKeeper::SETTLE_TIME;

// Either the application tells the guard (as it does on every frame), or the keyboard went to
// a window of `owner` at `at` and the main window takes it back or not.
struct KeyboardStep {
    bool tells_guard = false;
    std::optional<int> guarded;
    std::optional<int> owner;
    milliseconds at{};
    bool taken = false;
};
KeyboardStep told(std::optional<int> pid) { return {true, pid, {}, {}, false}; }
KeyboardStep went_to(std::optional<int> owner, milliseconds at, bool taken) { return {false, {}, owner, at, taken}; }

TEST(KeyboardKeeper, APlayerIsKeptFromTheKeyboardWhileItSettlesAndNotAfter) {
    constexpr int P = GUARDED_PLAYER;
    const struct {
        const char* what;
        std::vector<KeyboardStep> steps;
    } cases[] = {
        {"the player's first take is taken back however late it comes", {told(P), went_to(P, 60s, true)}},
        {"each take-back starts the spell anew: a manager that focuses the player again as it goes full screen",
         {told(P), went_to(P, 0ms, true), went_to(P, SETTLE - 1ms, true), went_to(P, 2 * SETTLE - 2ms, true),
          went_to(P, 3 * SETTLE - 2ms, true), went_to(P, 4 * SETTLE - 1ms, false)}},
        {"once settled, the player the operator clicks keeps the keyboard, again and again",
         {told(P), went_to(P, 0ms, true), went_to(P, SETTLE + 1ms, false), went_to(P, SETTLE + 50ms, false),
          went_to(P, 10min, false)}},
        {"the guard told again on every frame keeps its spell",
         {told(P), went_to(P, 0ms, true), told(P), told(P), went_to(P, SETTLE + 1ms, false)}},
        {"other windows, none and unknown ones keep the keyboard and start no spell",
         {told(P), went_to(OTHER_PLAYER, 0ms, false), went_to(std::nullopt, 10ms, false), went_to(P, 60s, true)}},
        {"no guard: a player keeps what it takes", {told(std::nullopt), went_to(P, 0ms, false)}},
        {"a player that ended leaves no guard", {told(P), told(std::nullopt), went_to(P, 0ms, false)}},
        {"the next player is guarded anew, the last one no more",
         {told(P), went_to(P, 0ms, true), went_to(P, SETTLE + 1ms, false), told(OTHER_PLAYER), went_to(P, 20s, false),
          went_to(OTHER_PLAYER, 30s, true), went_to(OTHER_PLAYER, 30s + SETTLE, true)}},
        {"the same player started again after a stop is guarded anew",
         {told(P), went_to(P, 0ms, true), went_to(P, SETTLE + 1ms, false), told(std::nullopt), told(P),
          went_to(P, 20s, true)}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        KeyboardKeeper keeper;
        for (std::size_t i = 0; i < c.steps.size(); ++i) {
            const KeyboardStep& s = c.steps[i];
            if (s.tells_guard) {
                keeper.guard(s.guarded);
                continue;
            }
            EXPECT_EQ(keeper.take_back(s.owner, KeyboardKeeper::Clock::time_point{} + s.at), s.taken) << "step " << i;
        }
    }
}

// The keyboard is looked at when it moved, and once when a player is guarded (it may have taken
// the keyboard before); never without a guard.
TEST(KeyboardKeeper, TheKeyboardIsLookedAtWhenItMovedAndOnceAPlayerIsGuarded) {
    KeyboardKeeper keeper;
    EXPECT_FALSE(keeper.look_due(true));
    keeper.guard(GUARDED_PLAYER);
    EXPECT_TRUE(keeper.look_due(false));
    EXPECT_FALSE(keeper.look_due(false));
    keeper.guard(GUARDED_PLAYER);
    EXPECT_FALSE(keeper.look_due(false)) << "told again, the guard is no new one";
    EXPECT_TRUE(keeper.look_due(true));
    keeper.guard(OTHER_PLAYER);
    EXPECT_TRUE(keeper.look_due(false));
    keeper.guard(std::nullopt);
    EXPECT_FALSE(keeper.look_due(true));
}

}  // namespace
}  // namespace pralune::test
