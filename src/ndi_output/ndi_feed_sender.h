#pragma once
// The NDI sender behind the feed driver's sender interface.
#include <expected>
#include <memory>
#include <string>
#include <string_view>

#include "outputs/feed_sender.h"

namespace pralune {

// NdiSender::start with the name and the asked format; may block up to its start wait.
std::expected<std::unique_ptr<NdiFeedSender>, std::string> start_ndi_feed(std::string_view name,
                                                                         const AskedFormat& format);

}  // namespace pralune
