#pragma once
// Channels between threads: unbounded or bounded (capacity one is the common case), many
// senders, one receiver. A send fails once the receiver is gone; a receive ends once every
// sender is gone and the queue is empty.
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <expected>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

namespace pralune {

enum class SendError { Disconnected, Full };
enum class RecvError { Empty, Timeout, Disconnected };

namespace detail {
template <class T>
struct ChannelState {
    std::mutex mutex;
    std::condition_variable changed;
    std::deque<T> queue;       // guarded by mutex
    std::size_t capacity = 0;  // 0: unbounded
    std::size_t senders = 0;   // guarded by mutex
    bool receiver_alive = true;  // guarded by mutex
};
}  // namespace detail

template <class T>
class Sender {
public:
    Sender() = default;
    explicit Sender(std::shared_ptr<detail::ChannelState<T>> state) : state_(std::move(state)) {
        if (state_) {
            std::lock_guard lock(state_->mutex);
            ++state_->senders;
        }
    }
    Sender(const Sender& other) : Sender(other.state_) {}
    Sender(Sender&& other) noexcept : state_(std::move(other.state_)) {}
    Sender& operator=(Sender other) noexcept {
        std::swap(state_, other.state_);
        return *this;
    }
    ~Sender() { reset(); }

    // Drops this end; the receiver sees the disconnect once no sender is left.
    void reset() {
        if (!state_) return;
        {
            std::lock_guard lock(state_->mutex);
            --state_->senders;
        }
        state_->changed.notify_all();
        state_.reset();
    }
    bool valid() const { return state_ != nullptr; }

    // True once the receiving end is gone: whatever this sender works on is no longer wanted.
    bool receiver_gone() const {
        if (!state_) return true;
        std::lock_guard lock(state_->mutex);
        return !state_->receiver_alive;
    }

    // Queues `value`; on a bounded channel it waits while the queue is full.
    std::expected<void, SendError> send(T value) {
        if (!state_) return std::unexpected(SendError::Disconnected);
        std::unique_lock lock(state_->mutex);
        state_->changed.wait(lock, [&] {
            return !state_->receiver_alive || state_->capacity == 0 || state_->queue.size() < state_->capacity;
        });
        if (!state_->receiver_alive) return std::unexpected(SendError::Disconnected);
        state_->queue.push_back(std::move(value));
        lock.unlock();
        state_->changed.notify_all();
        return {};
    }

    // Queues `value` only when there is room now.
    std::expected<void, SendError> try_send(T value) {
        if (!state_) return std::unexpected(SendError::Disconnected);
        std::unique_lock lock(state_->mutex);
        if (!state_->receiver_alive) return std::unexpected(SendError::Disconnected);
        if (state_->capacity != 0 && state_->queue.size() >= state_->capacity) return std::unexpected(SendError::Full);
        state_->queue.push_back(std::move(value));
        lock.unlock();
        state_->changed.notify_all();
        return {};
    }

    // Queues `value` at once; on a full bounded channel the oldest queued value makes room
    // and is given back, so the receiver finds the newest values.
    std::expected<std::optional<T>, SendError> send_replacing(T value) {
        if (!state_) return std::unexpected(SendError::Disconnected);
        std::optional<T> displaced;
        std::unique_lock lock(state_->mutex);
        if (!state_->receiver_alive) return std::unexpected(SendError::Disconnected);
        if (state_->capacity != 0 && state_->queue.size() >= state_->capacity) {
            displaced.emplace(std::move(state_->queue.front()));
            state_->queue.pop_front();
        }
        state_->queue.push_back(std::move(value));
        lock.unlock();
        state_->changed.notify_all();
        return displaced;
    }

    // A try_send now would queue its value: the receiver is alive and there is room.
    bool has_room() const {
        if (!state_) return false;
        std::lock_guard lock(state_->mutex);
        return state_->receiver_alive && (state_->capacity == 0 || state_->queue.size() < state_->capacity);
    }

private:
    std::shared_ptr<detail::ChannelState<T>> state_;
};

template <class T>
class Receiver {
public:
    Receiver() = default;
    explicit Receiver(std::shared_ptr<detail::ChannelState<T>> state) : state_(std::move(state)) {}
    Receiver(const Receiver&) = delete;
    Receiver& operator=(const Receiver&) = delete;
    Receiver(Receiver&& other) noexcept : state_(std::move(other.state_)) {}
    Receiver& operator=(Receiver&& other) noexcept {
        if (this != &other) {
            reset();
            state_ = std::move(other.state_);
        }
        return *this;
    }
    ~Receiver() { reset(); }

    // Drops this end; later sends fail and queued values are discarded.
    void reset() {
        if (!state_) return;
        std::deque<T> dropped;
        {
            std::lock_guard lock(state_->mutex);
            state_->receiver_alive = false;
            dropped.swap(state_->queue);
        }
        state_->changed.notify_all();
        state_.reset();
    }
    bool valid() const { return state_ != nullptr; }

    // Drops this end like reset(), then waits up to `timeout` for every sender to let go, so
    // a sender can clean up after work nobody waits for. False when one still holds on.
    template <class Rep, class Period>
    bool abandon_for(std::chrono::duration<Rep, Period> timeout) {
        if (!state_) return true;
        const auto state = state_;
        reset();
        std::unique_lock lock(state->mutex);
        return state->changed.wait_for(lock, timeout, [&] { return state->senders == 0; });
    }

    // Waits for a value; Disconnected once every sender is gone and nothing is queued.
    std::expected<T, RecvError> recv() {
        if (!state_) return std::unexpected(RecvError::Disconnected);
        std::unique_lock lock(state_->mutex);
        state_->changed.wait(lock, [&] { return !state_->queue.empty() || state_->senders == 0; });
        return take(lock);
    }

    std::expected<T, RecvError> try_recv() {
        if (!state_) return std::unexpected(RecvError::Disconnected);
        std::unique_lock lock(state_->mutex);
        if (state_->queue.empty()) {
            return std::unexpected(state_->senders == 0 ? RecvError::Disconnected : RecvError::Empty);
        }
        return take(lock);
    }

    template <class Rep, class Period>
    std::expected<T, RecvError> recv_for(std::chrono::duration<Rep, Period> timeout) {
        if (!state_) return std::unexpected(RecvError::Disconnected);
        std::unique_lock lock(state_->mutex);
        const bool ready = state_->changed.wait_for(
            lock, timeout, [&] { return !state_->queue.empty() || state_->senders == 0; });
        if (!ready) return std::unexpected(RecvError::Timeout);
        return take(lock);
    }

private:
    std::expected<T, RecvError> take(std::unique_lock<std::mutex>& lock) {
        if (state_->queue.empty()) return std::unexpected(RecvError::Disconnected);
        T value = std::move(state_->queue.front());
        state_->queue.pop_front();
        lock.unlock();
        state_->changed.notify_all();
        return value;
    }

    std::shared_ptr<detail::ChannelState<T>> state_;
};

template <class T>
std::pair<Sender<T>, Receiver<T>> make_channel() {
    auto state = std::make_shared<detail::ChannelState<T>>();
    return {Sender<T>(state), Receiver<T>(state)};
}

template <class T>
std::pair<Sender<T>, Receiver<T>> make_bounded_channel(std::size_t capacity) {
    auto state = std::make_shared<detail::ChannelState<T>>();
    state->capacity = capacity == 0 ? 1 : capacity;
    return {Sender<T>(state), Receiver<T>(state)};
}

}  // namespace pralune
