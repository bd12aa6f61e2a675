/*
 * Opens one PDF at a time through PDFium's C entry points and turns single pages into pixels or
 * UTF-8 text. A successful bind() has to come before open_document(), and the document is closed
 * before the binding it was opened with is released. Rendering and text extraction both start at
 * load_page(), whose null result covers a missing document as well as a bad page number, so
 * neither tests for those itself. The library reads the file through a callback while the document
 * is open, so the file and the records it points to are kept together in OpenDocument.
 */
#include "render_engine/pdfium_engine.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <new>
#include <optional>
#include <utility>
#include <vector>

#include "platform/read_only_file.h"
#include "render_engine/render_size.h"
#include "render_engine/premultiply.h"
#include "render_engine/utf16_text.h"

namespace pralune {
namespace {

// The bitmap is created as BGRA; the reversed byte order makes the library write red first, which
// gives the RGBA bytes that premultiply_rgba() expects.
constexpr int RENDER_FLAGS = pdfium::RENDER_ANNOTATIONS | pdfium::RENDER_REVERSE_BYTE_ORDER;
constexpr unsigned long OPAQUE_WHITE = 0xFFFFFFFFul;

// PDFium's block reader: `param` is the file that OpenDocument stored in its access record, and
// the library takes 0 as a failed read.
int read_block(void* param, unsigned long position, unsigned char* buffer, unsigned long size) {
    const auto* file = static_cast<const platform::ReadOnlyFile*>(param);
    return file->read_at(position, buffer, size) ? 1 : 0;
}

// Codes without a text of their own are all reported as 1, so a 9 reads "unknown error (error 1)".
std::string library_error_text(unsigned long code) {
    const char* meaning = "unknown error";
    switch (code) {
        case 2: meaning = "file not found or could not be read"; break;
        case 3: meaning = "not a PDF file, or a damaged one"; break;
        case 4: meaning = "password required or incorrect"; break;
        case 5: meaning = "unsupported security scheme"; break;
        case 6: meaning = "page not found or content error"; break;
        default: code = 1; break;
    }
    return "PDFium could not load the document: " + std::string(meaning) + " (error " + std::to_string(code) + ")";
}

// Calls `close` on the handle when it goes; null handles are never closed.
class ScopedHandle {
public:
    ScopedHandle(void* handle, void (*close)(void*)) : handle_(handle), close_(close) {}
    ScopedHandle(const ScopedHandle&) = delete;
    ScopedHandle& operator=(const ScopedHandle&) = delete;
    ~ScopedHandle() {
        if (handle_ != nullptr) close_(handle_);
    }
    void* get() const { return handle_; }
    void reset() {
        // The member is cleared before the close function runs, so the destructor finds null and
        // does not close the handle a second time.
        if (handle_ != nullptr) close_(std::exchange(handle_, nullptr));
    }

private:
    void* handle_;
    void (*close_)(void*);
};

}  // namespace

// Must stay at one address while the library has the document open, because `access.param` points
// at the `file` member; the engine therefore keeps it on the heap. Destroying it closes no library
// handle: close_document() does that first.
struct PdfiumEngine::OpenDocument {
    explicit OpenDocument(platform::ReadOnlyFile opened) : file(std::move(opened)) {
        access.file_length = static_cast<unsigned long>(file.size());
        access.get_block = &read_block;
        access.param = &file;
    }

    platform::ReadOnlyFile file;
    pdfium::FileAccess access{};
    pdfium::FormFillInfo form_info{};
    pdfium::Document handle = nullptr;
    pdfium::FormHandle form = nullptr;  // only for documents that have a form
};

PdfiumEngine::PdfiumEngine() : PdfiumEngine(default_pdfium_search()) {}

PdfiumEngine::PdfiumEngine(PdfiumSearch search) : search_(std::move(search)) {}

// The order matters: close_document() calls through `bindings_`, and the default member
// destruction would release the binding before the document.
PdfiumEngine::~PdfiumEngine() {
    close_document();
    bindings_.reset();
}

std::expected<void, std::string> PdfiumEngine::bind() {
    // The library's process-wide initialisation of an earlier binding must end before a new
    // one begins, or it would never be given up.
    close_document();
    bindings_.reset();
    auto bound = PdfiumBinding::bind(search_);
    // After a failed binding the engine stays unbound, and open_document() answers "Pdfium not
    // configured".
    if (!bound) return std::unexpected(bound.error());
    bindings_ = std::move(*bound);
    return {};
}

// The previous document is closed before anything else, so a failed open leaves no document open.
std::expected<std::uint64_t, std::string> PdfiumEngine::open_document(const std::string& path) {
    close_document();
    if (!bindings_) return std::unexpected(std::string("Pdfium not configured"));
    const pdfium::Api& api = bindings_->api();

    auto file = platform::ReadOnlyFile::open(path);
    if (!file) return std::unexpected("Could not open " + path + ": " + file.error());
    auto document = std::make_unique<OpenDocument>(std::move(*file));
    document->handle = api.load_custom_document(&document->access, nullptr);
    if (document->handle == nullptr) return std::unexpected(library_error_text(api.get_last_error()));

    pdfium::FormHandle form = api.init_form_fill_environment(document->handle, &document->form_info);
    // A document without a form gives its environment back at once. A null `form` is what tells
    // render_page() and close_document() to skip the form calls.
    if (form != nullptr) {
        if (api.get_form_type(document->handle) == pdfium::FORM_TYPE_NONE) {
            api.exit_form_fill_environment(form);
        } else {
            document->form = form;
        }
    }
    const int count = api.get_page_count(document->handle);
    document_ = std::move(document);
    // A negative count from the library is reported as 0 pages.
    return static_cast<std::uint64_t>(std::max(count, 0));
}

// Undoes open_document() in reverse: the form environment goes while its document still exists,
// and the file goes last because the library reads through it until the document is closed.
// Without a document this does nothing, so it can be called repeatedly.
void PdfiumEngine::close_document() {
    if (!document_) return;
    const pdfium::Api& api = bindings_->api();
    if (document_->form != nullptr) api.exit_form_fill_environment(document_->form);
    api.close_document(document_->handle);
    document_.reset();  // the form-fill record and the file go with it
}

pdfium::Page PdfiumEngine::load_page(std::uint64_t page) const {
    if (!document_) return nullptr;
    const pdfium::Api& api = bindings_->api();
    const int count = api.get_page_count(document_->handle);
    // The comparison is made in 64 bits before the index is narrowed; otherwise page 4294967296
    // would become page 0.
    if (count <= 0 || page >= static_cast<std::uint64_t>(count)) return nullptr;
    return api.load_page(document_->handle, static_cast<int>(page));
}

std::expected<SharedPageImage, std::string> PdfiumEngine::render_page(std::uint64_t page, std::uint32_t width) {
    auto failed = [page] { return std::unexpected("Could not render page " + std::to_string(page)); };
    pdfium::Page handle = load_page(page);
    if (handle == nullptr) return failed();
    const pdfium::Api& api = bindings_->api();
    ScopedHandle loaded(handle, api.close_page);

    // A page of 595 x 842 units asked for at 1190 pixels gets scale 2 and a bitmap of 1190 x 1684.
    auto size = render_size(api.get_page_width(loaded.get()), api.get_page_height(loaded.get()), width);
    if (!size) return failed();
    // The library draws straight into the page image's buffer: no second bitmap, no copy.
    std::shared_ptr<PageImage> image;
    try {
        image = buffers_->make_page(static_cast<std::uint64_t>(size->width), static_cast<std::uint64_t>(size->height));
    } catch (const std::bad_alloc&) {
        return failed();
    }
    // The row length is exactly four bytes per pixel, without padding, and MAX_RENDER_PIXELS keeps
    // it within an int. The image is declared before this handle, so on an early return the bitmap
    // goes before the buffer it draws into.
    ScopedHandle bitmap(api.bitmap_create_ex(size->width, size->height, pdfium::BITMAP_FORMAT_BGRA,
                                             image->pixels.data(), size->width * 4),
                        api.bitmap_destroy);
    if (bitmap.get() == nullptr) return failed();

    // Pool buffers can still hold an earlier page, and PDFium paints only what the page contains,
    // so the background has to be filled first.
    api.bitmap_fill_rect(bitmap.get(), 0, 0, size->width, size->height, OPAQUE_WHITE);
    api.render_page_bitmap(bitmap.get(), loaded.get(), 0, 0, size->width, size->height, 0, RENDER_FLAGS);
    // Form fields are drawn after the page with the same geometry and flags, so they land on top
    // of it in the right place.
    if (document_->form != nullptr) {
        api.ffl_draw(document_->form, bitmap.get(), loaded.get(), 0, 0, size->width, size->height, 0, RENDER_FLAGS);
    }
    // The caller receives the image's buffer and not the bitmap, so the bitmap has to really be
    // that buffer, in the expected size and format.
    if (api.bitmap_get_width(bitmap.get()) != size->width || api.bitmap_get_height(bitmap.get()) != size->height ||
        api.bitmap_get_format(bitmap.get()) != pdfium::BITMAP_FORMAT_BGRA ||
        api.bitmap_get_buffer(bitmap.get()) != image->pixels.data()) {
        return failed();
    }
    // The library lets go of the pixels before they are changed and shared.
    bitmap.reset();
    premultiply_rgba(image->pixels);
    return SharedPageImage(std::move(image));
}

// Asks the library twice, first for the length and then for the text. Only a page that cannot be
// loaded is an error; a page without text gives an empty string.
std::expected<std::string, std::string> PdfiumEngine::extract_page_text(std::uint64_t page) {
    pdfium::Page handle = load_page(page);
    if (handle == nullptr) return std::unexpected("Could not extract text from page " + std::to_string(page));
    const pdfium::Api& api = bindings_->api();
    ScopedHandle loaded(handle, api.close_page);

    ScopedHandle text_page(api.text_load_page(loaded.get()), api.text_close_page);
    if (text_page.get() == nullptr) return std::string();
    const double right = api.get_page_width(loaded.get());
    const double top = api.get_page_height(loaded.get());
    // PDF coordinates start at the bottom left, so the box from (0, top) to (right, 0) covers the
    // page's width and height. The null buffer asks for the count alone.
    const int count = api.text_get_bounded_text(text_page.get(), 0, top, right, 0, nullptr, 0);
    if (count <= 0) return std::string();

    // The count is of characters; outside the Basic Multilingual Plane each takes two units.
    const int capacity = static_cast<int>(std::min<long long>(2LL * count + 1, INT_MAX));
    // A count of 10 gives 21 units: two for each character and one for a terminator.
    std::vector<std::uint16_t> units(static_cast<std::size_t>(capacity));
    int filled = api.text_get_bounded_text(text_page.get(), 0, top, right, 0, units.data(), capacity);
    // The returned number is used as an index below, so it is held within the buffer.
    filled = std::clamp(filled, 0, capacity);
    while (filled > 0 && units[static_cast<std::size_t>(filled) - 1] == 0) --filled;  // the terminator
    auto text = utf16_to_utf8(std::span<const std::uint16_t>(units.data(), static_cast<std::size_t>(filled)));
    // One unpaired surrogate makes the conversion fail, and the whole page then gives empty text.
    return text ? *text : std::string();
}

}  // namespace pralune
