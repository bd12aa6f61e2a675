// The PDFium calls of one "--qa-render-report" run in a plain loop, for comparison:
// open, the first 30 pages at 960 and 1920, close, reopen, page 0 at 960, close.
// Prints "elapsed_us=N renders=R" with the clock started right after library init.
//   pdfium_loop LIBPDFIUM PDF
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

// Passed by pointer to FPDF_LoadCustomDocument, so the order and types of the fields must match
// PDFium's own file access struct.
struct FileAccess {
    unsigned long length;
    // Returns non-zero when the whole block was delivered and 0 on failure; there is no partial
    // result.
    int (*get_block)(void* param, unsigned long position, unsigned char* buf, unsigned long size);
    void* param;
};

using Doc = void*;
using Page = void*;
using Bitmap = void*;
using Form = void*;

// Entry points that main fills through dlsym. The signatures are written by hand and nothing
// checks them against the library, so a change there has to be copied here.
struct Api {
    void (*init)();
    void (*destroy)();
    Doc (*load_custom)(FileAccess*, const char*);
    void (*close_doc)(Doc);
    int (*page_count)(Doc);
    int (*form_type)(Doc);
    Page (*load_page)(Doc, int);
    void (*close_page)(Page);
    float (*page_w)(Page);
    float (*page_h)(Page);
    Bitmap (*bmp_create)(int, int, int, void*, int);
    int (*bmp_fill)(Bitmap, int, int, int, int, unsigned long);
    void* (*bmp_buffer)(Bitmap);
    int (*bmp_stride)(Bitmap);
    void (*bmp_destroy)(Bitmap);
    void (*render)(Bitmap, Page, int, int, int, int, int, int);
    void (*ffl_draw)(Form, Bitmap, Page, int, int, int, int, int, int);
    Form (*form_init)(Doc, void*);
    void (*form_exit)(Form);
};

// F is deduced from the slot, so the untyped dlsym result takes on the type of the Api field it is
// stored in.
template <class F>
bool look_up(void* lib, const char* name, F& slot) {
    slot = reinterpret_cast<F>(dlsym(lib, name));
    if (!slot) std::fprintf(stderr, "missing %s\n", name);
    return slot != nullptr;
}

int read_block(void* param, unsigned long position, unsigned char* buf, unsigned long size) {
    const int fd = *static_cast<int*>(param);
    unsigned long done = 0;
    while (done < size) {
        // pread may return fewer bytes than asked, so the loop goes on from where it stopped: if
        // 1000 of 4096 bytes arrive, the next call asks for 3096 at position + 1000. End of file
        // before the block is full counts as failure.
        const ssize_t n = pread(fd, buf + done, size - done, static_cast<off_t>(position + done));
        if (n <= 0) return 0;
        done += static_cast<unsigned long>(n);
    }
    return 1;
}

// Must stay at one address while open, because access.param points at fd and PDFium keeps using
// form_info until the form environment is closed.
struct OpenDoc {
    int fd = -1;
    FileAccess access{};
    // Raw storage for PDFium's form fill struct, aligned for the pointers it holds.
    alignas(void*) unsigned char form_info[1024]{};
    Doc doc = nullptr;
    Form form = nullptr;
};

bool open_doc(const Api& api, const char* path, OpenDoc& d) {
    d.fd = open(path, O_RDONLY | O_CLOEXEC);
    if (d.fd < 0) return false;
    struct stat st {};
    fstat(d.fd, &st);
    // The library reads the file through this callback as it needs data, so fd stays open as long
    // as the document does.
    d.access = {static_cast<unsigned long>(st.st_size), read_block, &d.fd};
    d.doc = api.load_custom(&d.access, nullptr);
    if (!d.doc) return false;
    // Zero bytes leave the callbacks in the struct null; only the version, its leading int, is
    // then set.
    std::memset(d.form_info, 0, sizeof d.form_info);
    const int version = 2;
    std::memcpy(d.form_info, &version, sizeof version);
    d.form = api.form_init(d.doc, d.form_info);
    // Form type 0 means the document has no form. Dropping the environment makes render skip the
    // form drawing pass.
    if (d.form && api.form_type(d.doc) == 0) {
        api.form_exit(d.form);
        d.form = nullptr;
    }
    return true;
}

// Goes in reverse order of opening: the form environment needs the document, and the document
// needs the descriptor. The final reset lets the same object be opened again.
void close_doc(const Api& api, OpenDoc& d) {
    if (d.form) api.form_exit(d.form);
    if (d.doc) api.close_doc(d.doc);
    if (d.fd >= 0) close(d.fd);
    d = OpenDoc{};
}

bool render(const Api& api, const OpenDoc& d, int index, int width) {
    Page page = api.load_page(d.doc, index);
    if (!page) return false;
    const float pw = api.page_w(page);
    const float ph = api.page_h(page);
    // The height follows the page's proportions: a 612 x 792 page at width 960 gets scale 1.5686
    // and a height of 1242.
    const float scale = static_cast<float>(width) / pw;
    const int w = static_cast<int>(std::round(pw * scale));
    const int h = static_cast<int>(std::round(ph * scale));
    // With a null buffer and zero stride the library allocates the pixels itself, and bmp_destroy
    // frees them.
    Bitmap bmp = api.bmp_create(w, h, 4, nullptr, 0);
    if (!bmp) {
        api.close_page(page);
        return false;
    }
    // Rendering draws only what the page contains, so the white paper has to be laid down first.
    api.bmp_fill(bmp, 0, 0, w, h, 0xFFFFFFFFul);
    api.render(bmp, page, 0, 0, w, h, 0, 0x11);
    // Form fields go on top of the finished page, with the same rectangle and flags so that they
    // line up.
    if (d.form) api.ffl_draw(d.form, bmp, page, 0, 0, w, h, 0, 0x11);
    // Touch the pixels the way a reader of the bitmap would, without keeping them.
    volatile unsigned char sink = static_cast<unsigned char*>(api.bmp_buffer(bmp))[api.bmp_stride(bmp) * (h - 1)];
    (void)sink;
    api.bmp_destroy(bmp);
    api.close_page(page);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s LIBPDFIUM PDF\n", argv[0]);
        return 2;
    }
    // RTLD_NOW resolves symbols here, which keeps lazy binding out of the timed part.
    void* lib = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
    if (!lib) {
        std::fprintf(stderr, "%s\n", dlerror());
        return 1;
    }
    Api api{};
    // The chain stops at the first missing symbol, so only that one name is printed.
    const bool ok = look_up(lib, "FPDF_InitLibrary", api.init) && look_up(lib, "FPDF_DestroyLibrary", api.destroy) &&
                    look_up(lib, "FPDF_LoadCustomDocument", api.load_custom) &&
                    look_up(lib, "FPDF_CloseDocument", api.close_doc) &&
                    look_up(lib, "FPDF_GetPageCount", api.page_count) && look_up(lib, "FPDF_GetFormType", api.form_type) &&
                    look_up(lib, "FPDF_LoadPage", api.load_page) && look_up(lib, "FPDF_ClosePage", api.close_page) &&
                    look_up(lib, "FPDF_GetPageWidthF", api.page_w) && look_up(lib, "FPDF_GetPageHeightF", api.page_h) &&
                    look_up(lib, "FPDFBitmap_CreateEx", api.bmp_create) &&
                    look_up(lib, "FPDFBitmap_FillRect", api.bmp_fill) &&
                    look_up(lib, "FPDFBitmap_GetBuffer", api.bmp_buffer) &&
                    look_up(lib, "FPDFBitmap_GetStride", api.bmp_stride) &&
                    look_up(lib, "FPDFBitmap_Destroy", api.bmp_destroy) &&
                    look_up(lib, "FPDF_RenderPageBitmap", api.render) && look_up(lib, "FPDF_FFLDraw", api.ffl_draw) &&
                    look_up(lib, "FPDFDOC_InitFormFillEnvironment", api.form_init) &&
                    look_up(lib, "FPDFDOC_ExitFormFillEnvironment", api.form_exit);
    if (!ok) return 1;

    api.init();
    const auto started = std::chrono::steady_clock::now();
    OpenDoc d;
    if (!open_doc(api, argv[2], d)) {
        std::fprintf(stderr, "cannot open %s\n", argv[2]);
        return 1;
    }
    const int pages = std::min(api.page_count(d.doc), 30);
    int renders = 0;
    // Each render loads and closes its page again, so the second width pays for page loading too.
    // A failed page is left out of the count without ending the loop.
    for (int width : {960, 1920}) {
        for (int p = 0; p < pages; ++p) renders += render(api, d, p, width) ? 1 : 0;
    }
    close_doc(api, d);
    // The render after reopening must succeed but is not counted: a document of 30 or more pages
    // gives at most renders=60.
    if (!open_doc(api, argv[2], d) || !render(api, d, 0, 960)) return 1;
    close_doc(api, d);
    // Taken before destroy and dlclose, so library teardown is not measured.
    const auto elapsed = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - started);
    api.destroy();
    dlclose(lib);
    std::printf("elapsed_us=%lld renders=%d\n", static_cast<long long>(elapsed.count()), renders);
    return 0;
}
