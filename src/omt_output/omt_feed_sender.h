#pragma once
// The OMT sender behind the feed driver's sender interface.
#include <memory>

#include "omt_output/omt_sender.h"
#include "outputs/feed_sender.h"

namespace pralune {

// OmtSender::start with the feed settings; returns at once.
std::unique_ptr<OmtFeedSender> start_omt_feed(const OmtFeedSettings& settings, OmtSenderHooks hooks = {});

}  // namespace pralune
