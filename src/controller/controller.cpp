/*
 * Holds the state of the open document and the playlist, and sends open and close commands to a
 * render worker. Opening clears what belonged to the old document, takes a new generation number,
 * brings back the videos kept for the new path and sends the command with that number. Closing
 * does the same clearing, then sends the generation that was open before it. The clearing must run
 * while current_path still names the old document, because its videos are filed under that path.
 */
#include "controller/controller.h"

#include <filesystem>
#include <system_error>
#include <utility>

namespace pralune {
namespace {

// Folds one value into a running hash. The seed's shifts make the order count, so page 1 at width
// 2 and page 2 at width 1 are mixed differently.
std::size_t mix(std::size_t seed, std::uint64_t value) {
    return seed ^ (std::hash<std::uint64_t>{}(value) + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2));
}

// A FIFO, device or folder could block the worker inside the library's open; a path that
// does not exist (or cannot be inspected) still goes to the worker, whose error names it.
bool names_something_other_than_a_file(const std::string& path) {
    std::error_code error;
    // This follows symbolic links, so a link to a regular file passes as one.
    const auto status = std::filesystem::status(path, error);
    return std::filesystem::exists(status) && !std::filesystem::is_regular_file(status);
}

}  // namespace

std::size_t PendingRenderHash::operator()(const PendingRender& r) const noexcept {
    return mix(mix(mix(0, r.generation), r.page), r.width);
}

std::size_t PendingTextHash::operator()(const PendingText& t) const noexcept {
    return mix(mix(0, t.generation), t.page);
}

std::uint64_t generation_after(std::uint64_t next_generation) {
    const std::uint64_t following = next_generation + 1;
    // Zero is never given out: after the largest 64-bit value the sum wraps to 0 and 1 is returned
    // instead.
    return following == 0 ? 1 : following;
}

Controller::Controller(Sender<RenderCommand> sender, Receiver<RenderResult> receiver,
                       std::uint64_t initial_render_width, StateEnvironment environment)
    : command_sender(std::move(sender)),
      result_receiver(std::move(receiver)),
      render_width(initial_render_width),
      state_environment(std::move(environment)) {}

// Normally takes the prepared number: with generation 4 and next_generation 5 it leaves 5 and 6.
void Controller::step_generation() {
    std::uint64_t handed_out = next_generation;
    // Only a wrap or a hand-set counter gets here: a generation must differ from the one it
    // replaces, or stale answers would pass the filter.
    while (handed_out == 0 || handed_out == generation) handed_out = generation_after(handed_out);
    generation = handed_out;
    next_generation = generation_after(handed_out);
}

void Controller::clear_document_state() {
    // Has to come first, since it reads slide_videos, which is emptied at the end.
    keep_videos();
    pending_renders.clear();
    pending_texts.clear();
    step_generation();
    loaded = false;
    status.reset();
    load_started.reset();
    current_page = 0;
    page_count = 0;
    page_cache.clear();
    strokes.clear();
    current_stroke.clear();
    page_texts.clear();
    page_notes.clear();
    laser.reset();
    screen_black = false;
    screen_white = false;
    screen_logo = false;
    slide_videos.clear();
}

void Controller::keep_videos() {
    if (!current_path) return;
    if (slide_videos.empty()) {
        // An empty list removes the entry, or videos taken off the document would come back when
        // it is reopened.
        kept_videos.erase(*current_path);
    } else {
        kept_videos[*current_path] = slide_videos;
    }
}

std::uint64_t Controller::reset_document_state() {
    // Read before the clearing replaces it, because the close command must carry the number the
    // document was opened with.
    const std::uint64_t previous = generation;
    clear_document_state();
    current_path.reset();
    return previous;
}

bool Controller::send(RenderCommand command) { return command_sender.send(std::move(command)).has_value(); }

// Callers have already cleared the old state and set current_path, the playlist and the index. A
// sent command only starts the load, so `loaded` stays false here.
void Controller::start_open(std::string path) {
    if (auto kept = kept_videos.find(path); kept != kept_videos.end()) slide_videos = kept->second;
    save_session();
    if (names_something_other_than_a_file(path)) {
        status = "Falha ao abrir PDF: não é um arquivo regular (" + path + ").";
        return;
    }
    if (send(render_command::OpenDocument{std::move(path), generation})) {
        load_started = Clock::now();
    } else {
        status = WORKER_DISCONNECTED_TEXT;
    }
}

bool Controller::open_playlist_item(std::uint64_t index) {
    // A bad index returns before anything is cleared, so the open document stays as it is.
    if (index >= playlist.size()) return false;
    // A copy, because start_open moves its string into the command while the playlist keeps its
    // own entry.
    std::string path = playlist[index];
    clear_document_state();
    current_path = path;
    current_index = index;
    start_open(std::move(path));
    return true;
}

void Controller::open_pdf(const std::string& path) {
    // `path` may be a playlist entry, which replacing the playlist frees.
    std::string copy = path;
    clear_document_state();
    current_path = copy;
    playlist = {copy};
    current_index = 0;
    start_open(std::move(copy));
}

void Controller::finish_close(std::uint64_t closed_generation) {
    current_index.reset();
    (void)send(render_command::CloseDocument{closed_generation});  // nothing to tell the operator
    delete_session_file(state_environment);
    // Cancels a save that is still due, which could otherwise write the deleted session file
    // again.
    session_save_due = false;
}

void Controller::close_document() { finish_close(reset_document_state()); }

void Controller::close_and_clear_playlist() {
    const std::uint64_t closed = reset_document_state();
    playlist.clear();
    finish_close(closed);
}

bool is_listable_file(const std::string& path) {
    std::error_code error;
    // The error_code form gives false instead of throwing when the path cannot be inspected.
    return std::filesystem::is_regular_file(path, error);
}

bool Controller::add_pdf_path(const std::string& path) {
    if (!is_listable_file(path)) return false;
    if (find_playlist_item(path)) return false;
    playlist.push_back(path);
    // Selects the first entry without opening it. After a close that kept three entries, adding a
    // fourth gives index 0, not 3.
    if (!current_index) current_index = 0;
    return true;
}

std::optional<std::uint64_t> Controller::find_playlist_item(const std::string& path) const {
    for (std::size_t i = 0; i < playlist.size(); ++i) {
        // Compares the text only, so two spellings of one file's path count as different entries.
        if (playlist[i] == path) return i;
    }
    return std::nullopt;
}

void Controller::clear_slide_drawings() {
    // Uses find so that clearing a slide without drawings adds no empty entry for it.
    if (auto it = strokes.find(current_page); it != strokes.end()) it->second.clear();
}

}  // namespace pralune
