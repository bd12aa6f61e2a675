// One window's input handed over frame by frame, with no window.
#include <gtest/gtest.h>

#include "platform_window/input_queue.h"

namespace pralune::test {
namespace {

using platform::InputQueue;
using platform::PointerEvent;
using Kind = PointerEvent::Kind;

// The third value is the button's index. A press and a release use 0, which the drag test reads
// back as buttons[0], and a motion leaves it at its default.
PointerEvent motion(float x, float y) { return {Kind::Motion, {x, y}}; }
PointerEvent press(float x, float y) { return {Kind::Press, {x, y}, 0}; }
PointerEvent release(float x, float y) { return {Kind::Release, {x, y}, 0}; }

TEST(InputQueue, TwoClicksBetweenTwoFramesAreTwoClicksAtTheirPlaces) {
    InputQueue q;
    // All six events are queued before a frame is taken, so the queue itself has to split them:
    // motion and press at 10, release at 10, motion and press at 60, release at 60.
    for (const auto& e : {motion(1, 1), press(10, 10), release(10, 10), motion(50, 50), press(60, 60), release(60, 60)}) {
        q.pointer(e);
    }
    struct Frame {
        bool all_taken;
        float x;
        bool held;
    };
    // Each press ends its frame, each release has one of its own.
    for (const Frame f : {Frame{false, 10, true}, Frame{false, 10, false}, Frame{false, 60, true}, Frame{true, 60, false}}) {
        // Taking a frame applies the next batch to pointer_state() and returns true once nothing
        // is left waiting, so only the fourth call does. The motion to 50 shares a frame with the
        // press at 60, and x reads 60.
        EXPECT_EQ(q.take_pointer_frame(), f.all_taken);
        // This has to stop the test, because the next line dereferences the place.
        ASSERT_TRUE(q.pointer_state().at);
        EXPECT_EQ(q.pointer_state().at->x, f.x);
        EXPECT_EQ(q.pointer_state().any_held(), f.held);
    }
    // An empty queue also counts as all taken.
    EXPECT_TRUE(q.take_pointer_frame());
}

TEST(InputQueue, ADragMovesWithTheButtonHeldAndLeavingKeepsThePlace) {
    InputQueue q;
    for (const auto& e : {press(10, 10), motion(20, 20), motion(30, 30), PointerEvent{Kind::Leave}, release(40, 40)}) q.pointer(e);
    EXPECT_FALSE(q.take_pointer_frame());
    EXPECT_TRUE(q.pointer_state().buttons[0]);
    EXPECT_FALSE(q.take_pointer_frame());  // the motions and the leave, up to the release
    // The leave clears inside but not the place, so the last motion's 30, 30 stands. The release
    // at 40, 40 is still waiting, which is why the button reads as held.
    EXPECT_EQ(q.pointer_state().at, (platform::PointerPoint{30, 30}));
    EXPECT_FALSE(q.pointer_state().inside);
    EXPECT_TRUE(q.pointer_state().buttons[0]);
    EXPECT_TRUE(q.take_pointer_frame());
    EXPECT_FALSE(q.pointer_state().buttons[0]);
}

TEST(InputQueue, KeysComeInArrivalOrderOnceWithTheDropsAndTheClose) {
    InputQueue q;
    q.key({platform::Key::ArrowRight});
    // The same key with its flag set stays an entry of its own and is not merged with the one
    // before.
    q.key({platform::Key::ArrowRight, true});
    q.key({platform::Key::ArrowLeft});
    q.drop("/a.pdf");
    q.close();
    const auto input = q.take_input();
    EXPECT_EQ(input.keys_pressed, (std::vector<platform::KeyPress>{{platform::Key::ArrowRight},
                                                                    {platform::Key::ArrowRight, true},
                                                                    {platform::Key::ArrowLeft}}));
    EXPECT_EQ(input.dropped_files, std::vector<std::string>{"/a.pdf"});
    EXPECT_TRUE(input.close_requested);
    // The first take emptied the queue, so a close request is reported once.
    const auto next = q.take_input();
    EXPECT_TRUE(next.keys_pressed.empty());
    EXPECT_FALSE(next.close_requested);
}

}  // namespace
}  // namespace pralune::test
