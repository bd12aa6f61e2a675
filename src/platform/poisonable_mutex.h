#pragma once
// A mutex that remembers when a thread failed (an exception left the holder's scope) while
// holding it. Later takers get an error text instead of the lock, so work that may have
// been left half done is never touched again.
#include <atomic>
#include <exception>
#include <expected>
#include <mutex>
#include <string>

namespace pralune::platform {

inline constexpr const char* POISONED_LOCK_TEXT = "poisoned lock: another task failed inside";

class PoisonableMutex {
public:
    class Guard {
    public:
        Guard(Guard&& other) noexcept
            : mutex_(other.mutex_), exceptions_at_lock_(other.exceptions_at_lock_) {
            other.mutex_ = nullptr;
        }
        Guard(const Guard&) = delete;
        Guard& operator=(const Guard&) = delete;
        Guard& operator=(Guard&&) = delete;
        ~Guard() {
            if (!mutex_) return;
            if (std::uncaught_exceptions() > exceptions_at_lock_) mutex_->poisoned_.store(true);
            mutex_->mutex_.unlock();
        }

    private:
        friend class PoisonableMutex;
        explicit Guard(PoisonableMutex& m) : mutex_(&m), exceptions_at_lock_(std::uncaught_exceptions()) {}
        PoisonableMutex* mutex_;
        int exceptions_at_lock_;
    };

    // Blocks until the mutex is free. When it is poisoned the mutex is released again at
    // once and the error is POISONED_LOCK_TEXT.
    std::expected<Guard, std::string> lock() {
        mutex_.lock();
        if (poisoned_.load()) {
            mutex_.unlock();
            return std::unexpected(std::string(POISONED_LOCK_TEXT));
        }
        return Guard(*this);
    }

    bool poisoned() const { return poisoned_.load(); }

private:
    std::mutex mutex_;
    std::atomic<bool> poisoned_{false};
};

}  // namespace pralune::platform
