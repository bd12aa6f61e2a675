#pragma once
// The document half of the application state: the playlist, the current document, page and
// page count, the generation bookkeeping that ties render results to their requests, the
// page cache, and per page the pen strokes, texts, notes and videos.
//
// Threads: the Controller lives on the UI thread and is used only there. It never blocks:
// commands go into an unbounded channel and results are taken without waiting. The render
// worker (render_engine/render_worker.h) is on the other end of the two channels.
//
// Fields are public because the application's panels edit some of them in place; each
// field says who writes it. "Controller" means the operations declared below.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "controller/page_cache.h"
#include "controller/pen_stroke.h"
#include "controller/session_file.h"
#include "controller/slide_video.h"
#include "platform/channel.h"
#include "render_engine/render_messages.h"

namespace pralune {

// Set as `status` whenever a command cannot reach the render worker (it has ended).
inline constexpr const char* WORKER_DISCONNECTED_TEXT =
    "Falha ao enviar comando de renderização (worker desconectado).";

// A RenderPage request that was sent and not yet answered.
struct PendingRender {
    std::uint64_t generation = 0;
    std::uint64_t page = 0;
    std::uint64_t width = 0;
    bool operator==(const PendingRender&) const = default;
};

// An ExtractText request that was sent and not yet answered.
struct PendingText {
    std::uint64_t generation = 0;
    std::uint64_t page = 0;
    bool operator==(const PendingText&) const = default;
};

struct PendingRenderHash {
    std::size_t operator()(const PendingRender& r) const noexcept;
};
struct PendingTextHash {
    std::size_t operator()(const PendingText& t) const noexcept;
};

// The generation that follows `next_generation` when it is handed out: one more, skipping 0
// when the counter wraps, so 0 ("nothing opened yet") is never handed out.
std::uint64_t generation_after(std::uint64_t next_generation);

// Whether `path` names a regular file after following links: what a playlist entry must be
// to be listed, and to be loaded from its row.
bool is_listable_file(const std::string& path);

struct Controller {
    using Clock = std::chrono::steady_clock;

    // The playlist entry that is current (live); absent at start. Controller; the playlist
    // panel also moves it along when it reorders or removes entries.
    std::optional<std::uint64_t> current_index;
    // Requests to the render worker; dropping the Controller closes it and ends the worker.
    Sender<RenderCommand> command_sender;
    // Drained by poll_worker_results.
    Receiver<RenderResult> result_receiver;
    // Pages of the current document at `render_width`. Filled by poll_worker_results; the
    // per-frame update clears it on a width change and sets its capacity.
    PageLruCache page_cache;
    // Paths (UTF-8), in display order. Controller; the playlist panel reorders in place.
    std::vector<std::string> playlist;
    // The stroke being drawn on the current slide. Written by the slide canvas.
    std::vector<SlidePoint> current_stroke;
    // The last failure of the render worker, of a send to it, or of an open refused because
    // the path names no regular file. Shown by the welcome card. Controller.
    std::optional<std::string> status;
    // The current document's path; absent when none is current. Controller.
    std::optional<std::string> current_path;
    // Present exactly while an OpenDocument is in flight. Controller.
    std::optional<Clock::time_point> load_started;
    // At most one video per page. Written by the slide media block (which then calls
    // save_session); emptied on every reset, and filled again from `kept_videos` when a
    // document is opened.
    std::unordered_map<std::uint64_t, SlideVideo> slide_videos;
    // The videos of every document opened in this run, by path (byte for byte): a reset
    // puts the current document's `slide_videos` here, so that reopening it, after another
    // entry or a cache reset, gives them back. Controller.
    std::unordered_map<std::string, std::unordered_map<std::uint64_t, SlideVideo>> kept_videos;
    // Finished strokes per page. Written by the slide canvas.
    std::unordered_map<std::uint64_t, std::vector<PenStroke>> strokes;
    // Extracted text and speaker notes per page. Controller.
    std::unordered_map<std::uint64_t, std::string> page_texts;
    std::unordered_map<std::uint64_t, std::string> page_notes;
    // Requests sent and not answered; they keep a request from going out twice. Controller;
    // the per-frame update empties `pending_renders` on a width change.
    std::unordered_set<PendingRender, PendingRenderHash> pending_renders;
    std::unordered_set<PendingText, PendingTextHash> pending_texts;
    // 0-based. Controller; the next/previous commands and the "--page" start option.
    std::uint64_t current_page = 0;
    // 0 until the document is open. Controller.
    std::uint64_t page_count = 0;
    // The current document state's generation (0 at start) and the next one to hand out.
    std::uint64_t generation = 0;
    std::uint64_t next_generation = 1;
    // Pixel width of rendered pages: the audience monitor's width. The per-frame update.
    std::uint64_t render_width = 0;
    // The laser point, normalised to the slide; absent when not pointing. The slide canvas.
    std::optional<SlidePoint> laser;
    // The current document is open and its page count known. Controller.
    bool loaded = false;
    // Audience cuts; at most one is on. Shortcut keys, audience commands, the playlist
    // loader and the per-frame update.
    bool screen_black = false;
    bool screen_white = false;
    bool screen_logo = false;
    // Where the session file goes; the real environment outside tests.
    StateEnvironment state_environment;

    Controller(Sender<RenderCommand> sender, Receiver<RenderResult> receiver, std::uint64_t initial_render_width,
               StateEnvironment environment = StateEnvironment::system());

    // Appends a path that names a regular file (after following links) and is not yet in
    // the playlist byte for byte. Makes entry 0 current when none is; opens nothing.
    bool add_pdf_path(const std::string& path);
    // The first entry equal to `path` byte for byte.
    std::optional<std::uint64_t> find_playlist_item(const std::string& path) const;
    // Opens entry `index` with a new generation and writes the session file; false (and no
    // change) past the end. A path naming a FIFO, device or folder is not sent to the worker
    // (it could block there): `status` says so instead.
    bool open_playlist_item(std::uint64_t index);
    // Opens `path` as the only playlist entry (the "--pdf" start option); as above.
    void open_pdf(const std::string& path);
    // Back to no document with a new generation; the playlist stays. Deletes the session file.
    void close_document();
    // As close_document, and empties the playlist.
    void close_and_clear_playlist();
    // Empties every per-document state and moves to a new generation; gives the generation
    // that was current before. The playlist, current entry, width and channels stay.
    std::uint64_t reset_document_state();
    // Empties the current page's finished strokes.
    void clear_slide_drawings();

    // The prefetch window in priority order: the current page, up to four after it, the one
    // before it; cut to the cache capacity.
    std::vector<std::uint64_t> prefetch_pages() const;
    // Asks for the window's pages that are neither cached nor pending (only when loaded).
    void request_prefetch();
    // Asks for page `page`'s text unless it is known or pending.
    void request_page_text(std::uint64_t page);
    // Applies every waiting result without blocking; `request_repaint` (may be empty) asks
    // the GUI to draw again at once. Called once per frame.
    void poll_worker_results(const std::function<void()>& request_repaint);

    // Rewrites the session file from `current_path`, `current_page` and `slide_videos`;
    // does nothing without a current document. Failures are ignored.
    void save_session() const;
    // A page step's save, written by save_due_session once the frame that shows the step is
    // out: a file written on the UI thread would delay the turn.
    void save_session_soon() { session_save_due = true; }
    void save_due_session() {
        if (!std::exchange(session_save_due, false)) return;
        save_session();
    }
    bool session_save_due = false;

private:
    void step_generation();
    void clear_document_state();
    void keep_videos();
    void start_open(std::string path);
    void finish_close(std::uint64_t closed_generation);
    bool send(RenderCommand command);
    void apply(RenderResult result, const std::function<void()>& request_repaint);
    bool forget_unanswerable_requests();
};

}  // namespace pralune
