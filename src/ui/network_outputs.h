#pragma once
// The App's records of the network feeds, written by the feed driver and read by the
// status bar and the header.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace pralune::ui {

// A running network sender. Destroying it stops its worker and waits for it.
class FeedSender {
public:
    virtual ~FeedSender() = default;
};

struct Tally {
    bool on_program = false;
    bool on_preview = false;
};

struct NdiOutputs {
    // Declared audience first: the audience sender is stopped before the presenter one.
    std::unique_ptr<FeedSender> audience;
    std::unique_ptr<FeedSender> presenter;
    std::string audience_name;
    std::string presenter_name;
    std::optional<std::string> audience_error;
    std::optional<std::string> presenter_error;
    Tally audience_tally;
    Tally presenter_tally;

    ~NdiOutputs() {
        audience.reset();
        presenter.reset();
    }
};

struct OmtOutputs {
    std::unique_ptr<FeedSender> audience;
    std::unique_ptr<FeedSender> presenter;
    std::string audience_name;
    std::string presenter_name;
    std::optional<std::string> audience_error;
    std::optional<std::string> presenter_error;
    std::uint8_t audience_quality = 1;
    std::uint8_t presenter_quality = 1;
    std::uint16_t audience_port = 0;
    std::uint16_t presenter_port = 0;

    ~OmtOutputs() {
        audience.reset();
        presenter.reset();
    }
};

}  // namespace pralune::ui
