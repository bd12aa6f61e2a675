/*
 * Carries out the steps of a main window frame and the wakes between frames: it takes in worker
 * results, the update check's answer, key presses and dropped files, and turns them into changes
 * of App and its Controller. Channels are read without waiting, so a step that still expects
 * something asks the port for a later frame or wake. Requests go out the same way, with sets and
 * counters in App noting what has been asked for, what has come and what failed, so that a step
 * run in every frame does not repeat its work. Several steps rely on the frame order, as results
 * must be handled before new jobs are sent.
 */
#include <algorithm>
#include <filesystem>
#include <fmt/format.h>
#include <iostream>
#include <utility>

#include "platform/file_metadata.h"
#include "platform/image_file.h"
#include "platform/log.h"
#include "platform/version.h"
#include "render_engine/premultiply.h"
#include "ui/app.h"
#include "ui/app_steps.h"
#include "ui/audience_window.h"
#include "ui/header_bar.h"
#include "ui/path_hash.h"
#include "ui/playlist_ops.h"
#include "ui/slide_media.h"
#include "ui/slide_view.h"

namespace pralune::ui {

namespace {

using platform::Key;
using platform::KeyPress;

// Makes one of the three cuts exclusive when it is switched on.
void toggle_cut(Controller& c, bool Controller::*flag) {
    // Read before the three flags are cleared, since `flag` is one of them. With white on, a press
    // for black clears all three and sets black; a second press finds black on and clears just
    // that one.
    const bool on = !(c.*flag);
    if (on) {
        c.screen_black = false;
        c.screen_white = false;
        c.screen_logo = false;
    }
    c.*flag = on;
}

// Call it after current_page has moved: the text is requested for the new page.
void after_page_step(Controller& c) {
    c.request_prefetch();
    c.request_page_text(c.current_page);
    c.save_session_soon();
}

// On page index 9 of 10 with playlist entry 1 of 3 open, 9 + 1 >= 10 marks the last page and entry
// 2 is loaded, if the preference allows it. Without the preference or a further entry nothing
// happens, as 10 < 10 fails too. Adding to the page instead of subtracting from the count also
// makes a page_count of 0 work.
void next_step(App& app) {
    Controller& c = app.controller;
    const bool last = c.loaded && c.page_count > 0 && c.current_page + 1 >= c.page_count;
    if (last && c.current_index && *c.current_index + 1 < c.playlist.size() && app.preferences.next_loads_next_pdf) {
        load_playlist_entry(app, *c.current_index + 1);
    } else if (c.current_page + 1 < c.page_count) {
        ++c.current_page;
        after_page_step(c);
    }
}

// Stops at page 0 and does not go back to the previous playlist entry.
void previous_step(App& app) {
    Controller& c = app.controller;
    if (c.current_page > 0) {
        --c.current_page;
        after_page_step(c);
    }
}

void apply_audience_command(App& app, AudienceCommand command, Clock::time_point now) {
    switch (command) {
        case AudienceCommand::Next: next_step(app); break;
        case AudienceCommand::Previous: previous_step(app); break;
        case AudienceCommand::TogglePresenting:
            app.presenting = !app.presenting;
            if (app.presenting) {
                // Set at the start and cleared at the end, so it holds a time just for the
                // presentation this command began.
                app.presenting_since = now;
            } else {
                app.presenting_since.reset();
            }
            break;
        case AudienceCommand::ToggleLogo: toggle_cut(app.controller, &Controller::screen_logo); break;
        // Ends the presentation whatever its state, unlike the toggle: a second Close changes
        // nothing.
        case AudienceCommand::Close:
            app.presenting = false;
            app.presenting_since.reset();
            break;
    }
}

// One key press on the main window. False when V stopped a running player.
bool apply_key(App& app, KeyPress press, bool typing) {
    const Key key = press.key;
    // Stands before the typing test, so Escape ends the presentation even while a text field has
    // the keyboard.
    if (key == Key::Escape) app.presenting = false;
    // While a text field has the keyboard, letters, arrows and Space are typing. Its fields
    // hold one line, where Page Up and Page Down do nothing: the clicker keeps working.
    if (typing && key != Key::PageUp && key != Key::PageDown) return true;
    // A held key repeats the steps, never the toggles.
    const bool toggles = !press.repeat;
    const Preferences& prefs = app.preferences;
    // While a player runs, steps, cuts and F5 are ignored; Escape above and V below still act. The
    // tests are separate, not a chain, so a key configured for two roles performs both, in this
    // order.
    if (!app.video_player) {
        if (next_key_pressed(press, prefs.next_key)) next_step(app);
        if (prev_key_pressed(press, prefs.prev_key)) previous_step(app);
        if (toggles && key == prefs.black_key) toggle_cut(app.controller, &Controller::screen_black);
        if (toggles && key == prefs.white_key) toggle_cut(app.controller, &Controller::screen_white);
        if (toggles && key == prefs.logo_key) toggle_cut(app.controller, &Controller::screen_logo);
        if (toggles && key == Key::F5) app.presenting = !app.presenting;
    }
    // Outside the block above because V has to work in both states. Its repeats are ignored, or
    // holding the key would start and stop the player in turn.
    if (!toggles || key != Key::V) return true;
    if (app.video_player) {
        stop_slide_video(app);
        // Tells input_step to drop the remaining presses and App::update to end the frame early.
        return false;
    }
    play_slide_video(app);
    return true;
}

// The logo takes exactly the pixel form of a rendered page.
Picture premultiplied_picture(platform::RgbaImage image) {
    premultiply_rgba(image.pixels);
    return Picture{image.width, image.height, std::move(image.pixels)};
}

}  // namespace

void close_main_window(App& app, platform::FramePort& port) {
    // Once the window is gone no presentation runs, so no file may say one does: nor may a
    // step's save still due write it again.
    delete_session_file(app.services.state_environment);
    app.controller.session_save_due = false;
    port.send_command(platform::ViewportCommand::Close);
}

bool more_than(std::chrono::steady_clock::duration elapsed, std::chrono::steady_clock::duration limit) {
    return elapsed > limit;
}

// Moves through three stages over many frames: wait for a rendered page, request one screenshot,
// then write it when the shell delivers it in a later frame's input. Either end, success or
// failure, fills in the outcome, sets qa_done and closes the window.
void qa_capture_step(App& app, platform::FramePort& port, const platform::WindowInput& input) {
    if (!app.qa_capture_path || app.qa_done) return;
    QaOutcome& outcome = *app.services.qa_outcome;
    // Looked at before the deadline, so a screenshot that arrives in the very frame the deadline
    // passes still counts.
    if (input.screenshot) {
        platform::RgbaImage image{input.screenshot->rgba, input.screenshot->width, input.screenshot->height};
        if (auto written = platform::write_image_file(*app.qa_capture_path, image); written) {
            outcome.written = true;
        } else {
            platform::log_error("[pralune::ui] Screenshot: " + written.error());
            outcome.failure = fmt::format("QA capture: the screenshot could not be written to {}: {}",
                                          app.qa_capture_path->string(), written.error());
        }
        app.qa_done = true;
        close_main_window(app, port);
        return;
    }
    const auto elapsed = input.now - app.started_at;
    const Controller& c = app.controller;
    // The cache test waits for the current page's picture; `loaded` alone would allow a capture
    // before the page is rendered. The flag keeps the command from being sent again in the
    // following frames.
    if (!app.qa_screenshot_requested && more_than(elapsed, QA_SCREENSHOT_DELAY) && c.loaded &&
        c.page_cache.contains(c.current_page)) {
        app.qa_screenshot_requested = true;
        port.send_command(platform::ViewportCommand::Screenshot);
    }
    // A capture that cannot happen (no document, a failed open, a page that never renders,
    // a screenshot the shell never delivers) must not keep the window open for ever.
    if (more_than(elapsed, app.services.qa_deadline)) {
        // The cast cuts off fractions: a deadline of 1500 ms is reported as 1 s. The deadline
        // counts from started_at, so a screenshot requested at 29 s of 30 has one second left to
        // arrive.
        const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(app.services.qa_deadline).count();
        std::string reason = app.qa_screenshot_requested
                                 ? fmt::format("QA capture: no screenshot arrived within {} s", seconds)
                                 : fmt::format("QA capture: no rendered page within {} s", seconds);
        if (c.status) reason += fmt::format(" ({})", *c.status);
        outcome.failure = reason;
        app.qa_done = true;
        close_main_window(app, port);
        return;
    }
    // Time alone moves this step on, so frames must keep coming without input. Once qa_done is set
    // the early return ends these requests.
    port.request_repaint_after(BUSY_REPAINT);
}

void close_request_step(App& app, const platform::WindowInput& input) {
    if (!input.close_requested) return;
    delete_session_file(app.services.state_environment);
    app.controller.session_save_due = false;
}

// The new list may be shorter than the old one, so an index such as target_screen has to be
// checked before use, as apply_render_width does.
void follow_display_change(App& app, const platform::WindowInput& input) {
    if (!input.displays_changed || !app.services.enumerate_monitors) return;
    app.monitors = app.services.enumerate_monitors();
    app.monitors_enumerated_at = input.now;
}

void apply_render_width(App& app) {
    Controller& c = app.controller;
    // While a document is opening the width is left alone. Nothing needs to be remembered: the
    // comparison below is made again in the next frame.
    if (c.load_started && !c.loaded) return;
    // The chosen screen may have been unplugged; the last width then stays in use.
    if (app.preferences.target_screen >= app.monitors.size()) return;
    const auto width = static_cast<std::uint64_t>(static_cast<std::int64_t>(app.monitors[app.preferences.target_screen].width));
    if (width == c.render_width) return;
    // Going from 1920 to 3840, say, neither the pages held nor those on order fit any more. Both
    // are dropped and the new width is set before the prefetch asks for pages again.
    c.pending_renders.clear();
    c.render_width = width;
    c.page_cache.clear();
    if (c.loaded) c.request_prefetch();
}

void apply_cache_size(App& app) {
    Controller& c = app.controller;
    // Compares what the cache reports before and after, not the preference. A size the cache
    // adjusts would otherwise differ from the preference in every frame and start a prefetch each
    // time.
    const std::uint64_t before = c.page_cache.capacity();
    c.page_cache.set_capacity(app.preferences.cache_size_pages);
    if (c.page_cache.capacity() != before) c.request_prefetch();
}

void poll_render_results(App& app, platform::FramePort& port) {
    // Taken before the poll, which may set `loaded`; the comparison at the end then sees the
    // change once per opened document.
    const bool was_loaded = app.controller.loaded;
    app.controller.poll_worker_results([&port] { port.request_repaint(); });
    // Follows the poll, since taking in results can change which pages the cache holds.
    app.page_pictures.retain_cached(app.controller.page_cache);
    app.page_picture_made = false;
    if (make_one_page_picture(app, port)) port.request_repaint();
    // The open wrote page 0; once the document is open, record the page actually shown.
    if (!was_loaded && app.controller.loaded) app.controller.save_session();
}

void poll_update_status(App& app, platform::FramePort& port) {
    const Controller& c = app.controller;
    // Results come from other threads and do not cause a frame by themselves, so the window looks
    // again every 50 ms while something is awaited.
    if (c.load_started || !c.pending_renders.empty() || app.update_receiver) port.request_repaint_after(BUSY_REPAINT);
    if (!app.update_receiver) return;
    auto got = app.update_receiver->try_recv();
    if (!got) {
        // An empty channel means the check is still running: the receiver stays for the next
        // frame.
        if (got.error() != RecvError::Disconnected) return;
        // The check ended without a word: count it as failed so that checks can run again.
        app.update_receiver.reset();
        app.status_text = std::string(update::TEXT_CANNOT_CHECK);
        return;
    }
    // Frees the slot: six_hour_recheck starts nothing while a receiver is held. The answer itself
    // lives in `got`, so the pointers taken from it below stay valid.
    app.update_receiver.reset();
    if (got->is_up_to_date()) {
        app.status_text = "Você está usando a versão atual.";
    } else if (const std::string* failure = got->failure()) {
        app.status_text = *failure;
    } else if (const update::Release* release = got->newer_release()) {
        // The other two answers change just the text and leave newer_release as it was.
        app.status_text = fmt::format("Nova versão: {}", release->version);
        app.newer_release = *release;
    }
}

// At most one check runs at a time. The time is noted when a check starts, not when it answers, so
// a failed one is also followed by the full 21,600 s (6 h) wait.
void six_hour_recheck(App& app, Clock::time_point now) {
    if (app.update_receiver || !more_than(now - app.last_update_check, UPDATE_RECHECK)) return;
    if (!app.services.start_update_check) return;
    app.update_receiver = app.services.start_update_check();
    app.last_update_check = now;
}

// try_wait has three outcomes: an error, an exit status, or no status while the player still runs.
void watch_video_player(App& app, platform::FramePort& port) {
    if (app.video_player) {
        auto state = app.video_player->try_wait();
        if (!state) {
            app.video_error = fmt::format("Falha ao monitorar video: {}", state.error());
            // Without a way to watch the player, the handle is dropped; the keys then act on the
            // pages again.
            app.video_player.reset();
        } else if (state->has_value()) {
            // The exit status is not examined: any ending clears the player and an earlier error.
            app.video_player.reset();
            app.video_error.reset();
            port.request_repaint();
        } else {
            // Keeps frames coming while the player runs, so that its end is noticed without input.
            port.request_repaint();
        }
    }
    // The clicker's keys stay with the desk while the player opens: V must reach it to stop
    // the player.
    port.keep_keyboard_from(app.video_player ? std::optional<int>(app.video_player->pid()) : std::nullopt);
}

// The black cut covers the change of document. It is lifted here once the new one is open, and
// loading_path is cleared with it so that previews no longer count as wanted on its account.
void end_loading_transition(App& app) {
    if (!app.loading_transition || !app.controller.loaded) return;
    app.controller.screen_black = false;
    app.loading_transition = false;
    app.loading_path.reset();
}

void drop_textures_of_other_path(App& app) {
    const auto& path = app.controller.current_path;
    // With no current path the pictures stay. Opening the path already seen keeps them as well.
    if (!path || *path == app.seen_pdf_path) return;
    app.page_pictures.clear();
    app.seen_pdf_path = *path;
}

// Empties the channel in one go. Each result is matched by its path against the present playlist,
// because entries may have been removed since the job was sent.
void handle_thumbnail_results(App& app, platform::FramePort& port) {
    for (;;) {
        // One the wake between frames took comes first.
        auto got = app.thumbnail_arrived
                       ? std::expected<ThumbnailResult, RecvError>(std::move(*std::exchange(app.thumbnail_arrived, {})))
                       : app.thumbnail_results.try_recv();
        if (!got) {
            // The worker is gone: nothing more will come.
            if (got.error() == RecvError::Disconnected) app.thumbnail_jobs_out = 0;
            break;
        }
        // Counted before any `continue`: failed and unwanted results also finish a job. The test
        // keeps the unsigned counter from wrapping below 0.
        if (app.thumbnail_jobs_out > 0) --app.thumbnail_jobs_out;
        ThumbnailResult& r = *got;
        const std::string& p = r.path;
        const bool listed = app.controller.find_playlist_item(p).has_value();
        const bool wanted_preview = (app.loading_path && *app.loading_path == p) || listed;
        // Two things can be missing: the result may be an error, or a success without a picture.
        // Both fall through to the failure part below.
        if (r.image && *r.image) {
            const PageImage& image = **r.image;
            if (r.is_thumbnail) {
                // Erased even when the entry is gone, so the path can be asked for again if it
                // returns to the playlist.
                app.thumbs_requested.erase(p);
                if (!listed) continue;
                app.thumb_textures[p] = port.make_texture(thumbnail_texture_name(p), static_cast<std::uint32_t>(image.width),
                                                          static_cast<std::uint32_t>(image.height), image.pixels);
            } else if (wanted_preview) {
                app.held_preview_path = p;
                // Both names are set, so send_thumbnail_jobs sees this preview as held and asked
                // for and does not order it again.
                app.preview_job_path = p;
                app.preview_pixels = Picture{static_cast<std::uint32_t>(image.width),
                                             static_cast<std::uint32_t>(image.height), image.pixels};
                app.preview_texture = port.make_texture("next_pdf_preview", app.preview_pixels->width,
                                                        app.preview_pixels->height, app.preview_pixels->pixels);
                // The preview can be shown before the document itself is open, so the black cut
                // ends early, provided this is the document being loaded and the preference allows
                // it.
                if (app.loading_transition && app.preferences.show_next_preview_while_loading && app.loading_path &&
                    *app.loading_path == p) {
                    app.controller.screen_black = false;
                }
            }
            continue;
        }
        // error() may be called just when there is no value, so an empty success gets its own
        // text.
        const std::string error = r.image ? std::string("empty picture") : r.image.error();
        if (r.is_thumbnail) {
            app.thumbs_requested.erase(p);
            if (!listed) continue;
            // Failed thumbnails are remembered and passed over by send_thumbnail_jobs, or a broken
            // file would be tried in every frame.
            app.thumbs_failed.insert(p);
            std::cerr << fmt::format("Playlist thumb error for {}: {}\n", p, error);
        } else if (wanted_preview) {
            std::cerr << fmt::format("Preload error for {}: {}\n", p, error);
            // Cleared only if no other preview has been ordered since; a newer job's name must
            // survive.
            if (app.preview_job_path == p) app.preview_job_path.clear();
            if (app.held_preview_path == p) {
                app.held_preview_path.clear();
                app.preview_pixels.reset();
                app.preview_texture.reset();
            }
            // Not asked again for this path: a preview that keeps failing would otherwise
            // start a helper process on every frame.
            app.previews_failed.insert(p);
        }
    }
}

// Orders a thumbnail for every entry that lacks one and, at full render width, a preview of the
// entry after the current one. It runs in every frame, so the sets and names in App must rule out
// repeats.
void send_thumbnail_jobs(App& app) {
    Controller& c = app.controller;
    if (c.load_started && !c.loaded) return;
    const std::vector<std::string> entries = c.playlist;
    for (const auto& p : entries) {
        // The file system is asked last, after the cheap lookups. An unreadable path is skipped
        // without being marked as failed, so its thumbnail is ordered once the file can be read.
        if (p.empty() || app.thumb_textures.contains(p) || app.thumbs_requested.contains(p) ||
            app.thumbs_failed.contains(p) || !platform::path_metadata_readable(p)) {
            continue;
        }
        // Noted only when the send succeeded; the counter must match the results that can still
        // come, because the wakes go on while it is above 0.
        if (app.thumbnail_jobs.send(ThumbnailJob{p, 360, true})) {
            app.thumbs_requested.insert(p);
            ++app.thumbnail_jobs_out;
        }
    }
    // With entry 2 of 3 open, 2 + 1 >= 3 holds: there is no next document to prepare.
    if (!c.current_index || *c.current_index + 1 >= c.playlist.size()) return;
    const std::string& next = c.playlist[*c.current_index + 1];
    if (next.empty() || next == app.held_preview_path || next == app.preview_job_path ||
        app.previews_failed.contains(next) || !platform::path_metadata_readable(next)) {
        return;
    }
    if (app.thumbnail_jobs.send(ThumbnailJob{next, c.render_width, false})) ++app.thumbnail_jobs_out;
    // Noted even if the send failed, so the same preview is not tried again in each frame.
    app.preview_job_path = next;
}

void watch_thumbnail_jobs(App& app, platform::FramePort& port, Clock::time_point now) {
    // A wake still ahead is enough. Asked for at 1000 ms it is set to 1050; a frame at 1020
    // returns here, and one at 1050 sets the next to 1100.
    if (app.thumbnail_jobs_out == 0 || (app.thumbnail_wake_at && *app.thumbnail_wake_at > now)) return;
    app.thumbnail_wake_at = now + BUSY_REPAINT;
    port.request_wake_at(*app.thumbnail_wake_at);
}

void wake_for_thumbnail_results(App& app, platform::FramePort& port, Clock::time_point now) {
    if (!app.thumbnail_wake_at || now < *app.thumbnail_wake_at) return;  // another wake
    app.thumbnail_wake_at.reset();
    // A frame may have taken the last results since this wake was requested.
    if (app.thumbnail_jobs_out == 0) return;
    // Receiving removes the result from the channel, so it has to be kept in thumbnail_arrived for
    // handle_thumbnail_results. It cannot be overwritten before that: thumbnail_wake_at is now
    // empty until a frame sets it again, after taking this result.
    auto got = app.thumbnail_results.try_recv();
    if (!got && got.error() == RecvError::Empty) {
        watch_thumbnail_jobs(app, port, now);
        return;
    }
    if (got) app.thumbnail_arrived = std::move(*got);
    // Reached by a closed channel too: the frame then sets the number of jobs out to 0, which ends
    // these wakes.
    port.request_repaint();
}

void refresh_system_figures(App& app, platform::FramePort& port, Clock::time_point now) {
    (void)app.render_profile.refresh_if_due(now);
    // This frame's status bar draws them.
    app.figures_shown = system_figure_texts(app.render_profile);
    // The refresh needs more than a second to have passed, hence the 1001 ms: a wake at exactly
    // one second would come too early.
    port.request_wake_at(app.render_profile.last_refresh + SYSTEM_FIGURES_WAKE);
}

void wake_for_system_figures(App& app, platform::FramePort& port, Clock::time_point now) {
    // The texts are compared, not the measured values, so a change too small to show draws
    // nothing. figures_shown is left to refresh_system_figures in the frame that follows.
    if (app.render_profile.refresh_if_due(now) && system_figure_texts(app.render_profile) != app.figures_shown) {
        // Only the status bar shows them: the rest of the window keeps its picture.
        if (app.status_bar_area) {
            port.request_repaint_area(*app.status_bar_area);
        } else {
            // The status bar has not been drawn yet, so its area is unknown.
            port.request_repaint();
        }
    }
    // Asked for on every path, also after a wake meant for something else; otherwise the figures
    // would stop until the next frame.
    port.request_wake_at(app.render_profile.last_refresh + SYSTEM_FIGURES_WAKE);
}

bool next_key_pressed(KeyPress press, Key next_key) {
    return press.key == next_key || press.key == Key::Space || press.key == Key::PageDown;
}

bool prev_key_pressed(KeyPress press, Key prev_key) { return press.key == prev_key || press.key == Key::PageUp; }

bool input_step(App& app, const platform::WindowInput& input, Clock::time_point now) {
    // The commands are swapped out under the lock and applied after its release, so the lock is
    // held briefly and no document is loaded under it.
    std::vector<AudienceCommand> commands;
    if (app.audience_queue) {
        // A poisoned lock leaves the queue as it is, for good.
        if (auto guard = app.audience_queue->mutex.lock()) commands.swap(app.audience_queue->commands);
    }
    for (const AudienceCommand command : commands) {
        // Dropped, not deferred, while a video plays.
        if (app.video_player && command != AudienceCommand::Close) continue;
        apply_audience_command(app, command, now);
    }
    // Every press acts, in the order the presses came: two presses of one key between two
    // frames are two steps. The queued commands came before them, in the last frame.
    for (const KeyPress& press : input.keys_pressed) {
        // The presses after the V that stopped the player are dropped, while those before it were
        // already ignored because the player was running.
        if (!apply_key(app, press, input.text_input_active)) return false;
    }
    return true;
}

void end_frame_after_player_stop(App& app, platform::FramePort& port, const platform::WindowInput& input,
                                 Clock::time_point now) {
    // Appended, not assigned: files held from an earlier shortened frame stay, in the order they
    // were dropped.
    app.held_dropped_files.insert(app.held_dropped_files.end(), input.dropped_files.begin(), input.dropped_files.end());
    // The held files are handled in the next full frame, which must come without waiting for
    // input.
    if (!app.held_dropped_files.empty()) port.request_repaint();
    show_audience_window(app, port, now);
}

void handle_dropped_files(App& app, const std::vector<std::string>& dropped) {
    std::vector<std::string> paths;
    // Held files go first because they were dropped earlier.
    for (const auto& p : app.held_dropped_files) {
        if (!p.empty()) paths.push_back(p);
    }
    app.held_dropped_files.clear();
    for (const auto& p : dropped) {
        if (!p.empty()) paths.push_back(p);
    }
    if (paths.empty()) return;
    const AddResult added = add_to_playlist(app, std::move(paths), false);
    const Controller& c = app.controller;
    // With a document already chosen the files just join the playlist. Otherwise one is opened:
    // the entry named by the addition or, if it names none, the playlist's current entry.
    if (c.current_path) return;
    if (added.last_index) {
        load_playlist_entry(app, *added.last_index);
    } else if (c.current_index) {
        load_playlist_entry(app, *c.current_index);
    }
}

// Called in every full frame, yet reads the file only when the trimmed path is neither the loaded
// one nor the one that failed last.
void load_logo(App& app, platform::FramePort& port) {
    const std::string path(trim_unicode_whitespace(app.preferences.logo_path));
    if (path.empty()) {
        app.logo_texture.reset();
        app.logo_pixels.reset();
        app.loaded_logo_path.clear();
        // Forgetting the failure lets the same path be tried again after the field was emptied.
        app.failed_logo_path.clear();
        return;
    }
    if (path == app.loaded_logo_path && app.logo_texture && app.logo_pixels) return;
    // A path that failed is tried again only once it changes.
    if (path == app.failed_logo_path) return;
    auto image = platform::read_image_file(path);
    // Counts every attempt to read an image, failed ones included.
    ++app.logo_generation;
    if (!image) {
        // The old logo goes as well: it belongs to a path the preferences no longer name.
        app.logo_texture.reset();
        app.logo_pixels.reset();
        app.loaded_logo_path.clear();
        app.failed_logo_path = path;
        return;
    }
    app.failed_logo_path.clear();
    app.logo_pixels = premultiplied_picture(std::move(*image));
    // Made from the premultiplied pixels, which stay in logo_pixels beside the texture; the early
    // return above requires both.
    app.logo_texture = port.make_texture("logo_screen", app.logo_pixels->width, app.logo_pixels->height,
                                         app.logo_pixels->pixels);
    app.loaded_logo_path = path;
}

}  // namespace pralune::ui
