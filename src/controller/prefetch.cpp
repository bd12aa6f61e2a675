/*
 * Decides which pages to ask the render worker for and folds its answers back into the controller.
 * A request enters a pending set before it is sent and leaves it when answered, when the send
 * fails or when waiting is given up, so repeated calls do not send it twice. Polling drains the
 * result channel; an opened document starts the first page and text requests. Answers from an
 * older generation leave the current document's state alone.
 */
#include <algorithm>
#include <utility>
#include <variant>

#include "controller/controller.h"
#include "controller/speaker_notes.h"

namespace pralune {

std::vector<std::uint64_t> Controller::prefetch_pages() const {
    std::vector<std::uint64_t> window{current_page};
    // The comparison keeps the unsigned subtraction from wrapping while page_count is 0. On page 8
    // of 10 one page follows, so the window is 8, 9, 7.
    const std::uint64_t following = page_count > current_page ? page_count - current_page - 1 : 0;
    for (std::uint64_t k = 1; k <= 4 && k <= following; ++k) window.push_back(current_page + k);
    if (current_page > 0) window.push_back(current_page - 1);
    // Cuts from the back, so the previous page goes first and the current page stays.
    if (window.size() > page_cache.capacity()) window.resize(static_cast<std::size_t>(page_cache.capacity()));
    return window;
}

void Controller::request_prefetch() {
    if (!loaded) return;
    const auto window = prefetch_pages();
    // Pages outside the window go first; otherwise arriving pages could evict ones still wanted,
    // since eviction follows insertion order, not the window.
    page_cache.retain_pages(window);
    for (const std::uint64_t page : window) {
        if (page_cache.contains(page)) continue;
        const PendingRender request{generation, page, render_width};
        if (!pending_renders.insert(request).second) continue;
        if (!send(render_command::RenderPage{generation, page, render_width})) {
            // Undone so that a later call can ask for this page again.
            pending_renders.erase(request);
            status = WORKER_DISCONNECTED_TEXT;
            return;
        }
    }
}

void Controller::request_page_text(std::uint64_t page) {
    if (page_texts.contains(page)) return;
    const PendingText request{generation, page};
    if (!pending_texts.insert(request).second) return;
    if (!send(render_command::ExtractText{generation, page})) pending_texts.erase(request);
}

void Controller::poll_worker_results(const std::function<void()>& request_repaint) {
    while (true) {
        auto result = result_receiver.try_recv();
        if (result) {
            apply(std::move(*result), request_repaint);
            continue;
        }
        if (result.error() == RecvError::Disconnected) {
            // The first call after the disconnect empties everything waiting, so later frames get
            // false here and ask for no further repaint.
            if (forget_unanswerable_requests() && request_repaint) request_repaint();
        }
        return;
    }
}

// The worker has ended (its binding failed or its thread failed): nothing sent is ever
// answered, so a load or page left waiting would keep the UI repainting forever.
bool Controller::forget_unanswerable_requests() {
    if (!load_started && pending_renders.empty() && pending_texts.empty()) return false;
    pending_renders.clear();
    pending_texts.clear();
    load_started.reset();
    status = WORKER_DISCONNECTED_TEXT;
    return true;
}

void Controller::apply(RenderResult result, const std::function<void()>& request_repaint) {
    const auto repaint = [&] {
        if (request_repaint) request_repaint();
    };
    std::visit(
        [&](auto& r) {
            using T = std::decay_t<decltype(r)>;
            if constexpr (std::is_same_v<T, render_result::DocumentOpened>) {
                if (r.generation != generation) return;
                page_count = r.page_count;
                // A page chosen before the count was known may lie past the end; the document then
                // starts at page 0.
                if (current_page >= page_count) current_page = 0;
                // Must precede request_prefetch, which returns at once while this is false.
                loaded = true;
                status.reset();
                load_started.reset();
                request_prefetch();
                request_page_text(current_page);
                repaint();
            } else if constexpr (std::is_same_v<T, render_result::PageRendered>) {
                // Erased before the checks below, so an outdated answer also clears its own
                // request.
                pending_renders.erase(PendingRender{r.generation, r.page, r.width});
                if (r.generation != generation || r.width != render_width) return;
                const auto window = prefetch_pages();
                // The user may have moved on since the request; caching this page now could evict
                // one in the window.
                if (std::ranges::find(window, r.page) == window.end()) return;
                page_cache.insert(r.page, std::move(r.image));
                repaint();
            } else if constexpr (std::is_same_v<T, render_result::PageText>) {
                pending_texts.erase(PendingText{r.generation, r.page});
                if (r.generation != generation) return;
                // The notes are built first because the next line moves the text away.
                page_notes[r.page] = build_speaker_notes(r.text);
                page_texts[r.page] = std::move(r.text);
                repaint();
            } else if constexpr (std::is_same_v<T, render_result::DocumentClosed>) {
                if (r.generation == generation) {
                    loaded = false;
                    load_started.reset();
                }
                repaint();
            } else if constexpr (std::is_same_v<T, render_result::Failed>) {
                // A failure without a generation counts for whatever document is current.
                if (r.generation && *r.generation != generation) return;
                status = std::move(r.message);
                pending_renders.clear();
                pending_texts.clear();
                load_started.reset();
                repaint();
            }
        },
        result);
}

}  // namespace pralune
