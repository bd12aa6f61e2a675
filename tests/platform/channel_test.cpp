/*
 * Pins down what each end of a channel sees when the other is gone, slow or silent. Values already
 * queued are delivered before a disconnect is reported, and a full, empty or late channel has an
 * error of its own.
 */
#include "platform/channel.h"

#include <gtest/gtest.h>

#include <thread>

namespace pralune {
namespace {

TEST(Channel, ReceiveEndsOnceEverySenderIsGone) {
    auto [tx, rx] = make_channel<int>();
    // The copy is a sender in its own right, so resetting tx alone leaves the channel open.
    auto tx2 = tx;
    ASSERT_TRUE(tx.send(1));
    tx.reset();
    ASSERT_TRUE(tx2.send(2));
    tx2.reset();
    EXPECT_EQ(rx.recv().value(), 1);
    EXPECT_EQ(rx.recv().value(), 2);
    EXPECT_EQ(rx.recv().error(), RecvError::Disconnected);
    EXPECT_EQ(rx.try_recv().error(), RecvError::Disconnected);
}

TEST(Channel, SendFailsOnceReceiverIsGone) {
    auto [tx, rx] = make_channel<int>();
    rx.reset();
    EXPECT_EQ(tx.send(1).error(), SendError::Disconnected);
    EXPECT_EQ(tx.try_send(1).error(), SendError::Disconnected);
}

TEST(Channel, CapacityOneRefusesWhileFullAndBlockingSendWaits) {
    auto [tx, rx] = make_bounded_channel<int>(1);
    ASSERT_TRUE(tx.try_send(1));
    EXPECT_EQ(tx.try_send(2).error(), SendError::Full);
    // With 1 still in the single slot, this send can finish only after the first recv, whichever
    // thread gets there first.
    std::thread producer([tx = tx]() mutable { EXPECT_TRUE(tx.send(3)); });
    EXPECT_EQ(rx.recv().value(), 1);
    EXPECT_EQ(rx.recv().value(), 3);
    producer.join();
}

TEST(Channel, TimedReceive) {
    auto [tx, rx] = make_channel<int>();
    EXPECT_EQ(rx.try_recv().error(), RecvError::Empty);
    EXPECT_EQ(rx.recv_for(std::chrono::milliseconds(20)).error(), RecvError::Timeout);
    // The sole sender moves into the thread and ends with it, so the last receive reports
    // Disconnected rather than Timeout.
    std::thread producer([tx = std::move(tx)]() mutable {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        (void)tx.send(7);
    });
    EXPECT_EQ(rx.recv_for(std::chrono::seconds(5)).value(), 7);
    producer.join();
    EXPECT_EQ(rx.recv_for(std::chrono::seconds(5)).error(), RecvError::Disconnected);
}

}  // namespace
}  // namespace pralune
