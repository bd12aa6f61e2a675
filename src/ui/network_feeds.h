#pragma once
// The App's side of the network feed driver: what the feeds read from the App each frame.
#include <chrono>

#include "outputs/feed_driver.h"
#include "platform_window/window_shell.h"

namespace pralune::ui {

struct App;

// The real NDI and OMT senders.
FeedStarters real_feed_starters();

// The settings and the scene of this frame, as the driver reads them from the App.
FeedSettings feed_settings(const App& app);
FeedScene feed_scene(const App& app);

// Hands each running feed its picture; asks for a repaint when a start retry or a refused
// picture falls due.
void drive_network_feeds(App& app, platform::FramePort& port, std::chrono::steady_clock::time_point now);

}  // namespace pralune::ui
