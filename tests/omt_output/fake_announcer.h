/*
 * Lets a test watch announcements from outside the sender that makes them. The test and the
 * announcers share one FakeAnnouncements: register_service appends to it and wakes waiters, while
 * constructors and destructors keep its count of living announcers. Because the log is held by
 * shared_ptr, it outlives whichever side goes first.
 */
#pragma once
// An announcer that only records what the sender registers, so sender tests learn the
// bound port without any multicast.
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "omt_output/omt_announce.h"

namespace pralune::test {

struct FakeAnnouncements {
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<platform::MdnsServiceRecord> records;  // guarded by mutex
    int alive = 0;                                     // guarded by mutex
    // When set, register_service returns an error and records nothing.
    bool refuse = false;

    std::optional<platform::MdnsServiceRecord> wait_for_record(std::chrono::milliseconds timeout) {
        std::unique_lock lock(mutex);
        // The predicate is tested before sleeping, so a record registered earlier is returned at
        // once; nullopt means the timeout passed with none.
        if (!changed.wait_for(lock, timeout, [&] { return !records.empty(); })) return std::nullopt;
        // This is the oldest record, not the newest, and it is copied while the lock is still
        // held.
        return records.front();
    }
    std::optional<std::uint16_t> wait_for_port(std::chrono::milliseconds timeout = std::chrono::seconds(5)) {
        auto record = wait_for_record(timeout);
        if (!record) return std::nullopt;
        return record->port;
    }
};

class FakeAnnouncer final : public platform::MdnsAnnouncer {
public:
    explicit FakeAnnouncer(std::shared_ptr<FakeAnnouncements> log) : log_(std::move(log)) {
        std::lock_guard lock(log_->mutex);
        ++log_->alive;
    }
    ~FakeAnnouncer() override {
        std::lock_guard lock(log_->mutex);
        --log_->alive;
    }
    std::expected<void, std::string> register_service(const platform::MdnsServiceRecord& record) override {
        std::lock_guard lock(log_->mutex);
        if (log_->refuse) return std::unexpected("refused");
        log_->records.push_back(record);
        log_->changed.notify_all();
        return {};
    }

private:
    std::shared_ptr<FakeAnnouncements> log_;
};

inline OmtAnnouncerFactory fake_announcer_factory(std::shared_ptr<FakeAnnouncements> log) {
    // Capturing the shared_ptr by value lets the factory be called repeatedly, each time giving a
    // new announcer on the same log.
    return [log]() -> std::unique_ptr<platform::MdnsAnnouncer> { return std::make_unique<FakeAnnouncer>(log); };
}

}  // namespace pralune::test
