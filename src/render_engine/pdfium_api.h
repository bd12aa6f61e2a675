#pragma once
// The PDFium entry points the engine calls, declared from the library's documented C
// interface (no header of the library is used) and looked up by name after loading.
#include <optional>

#include "platform/dynamic_library.h"

namespace pralune::pdfium {

using Document = void*;
using Page = void*;
using Bitmap = void*;
using FormHandle = void*;
using TextPage = void*;

// The library reads the file through this record; it and `param` must outlive the document.
struct FileAccess {
    unsigned long file_length;
    int (*get_block)(void* param, unsigned long position, unsigned char* buffer, unsigned long size);
    void* param;
};

// The form-fill information record: a version, then callbacks that stay null. The library
// keeps a pointer to it while the form handle lives; a generous zeroed block is accepted.
struct alignas(void*) FormFillInfo {
    int version = 2;
    unsigned char callbacks_left_null[1020] = {};
};

inline constexpr int BITMAP_FORMAT_BGRA = 4;
inline constexpr int RENDER_ANNOTATIONS = 0x01;
inline constexpr int RENDER_REVERSE_BYTE_ORDER = 0x10;  // bytes come out R, G, B, A
inline constexpr int FORM_TYPE_NONE = 0;

struct Api {
    void (*init_library)();
    void (*destroy_library)();
    Document (*load_custom_document)(FileAccess* access, const char* password);
    unsigned long (*get_last_error)();
    void (*close_document)(Document document);
    int (*get_page_count)(Document document);
    Page (*load_page)(Document document, int index);
    void (*close_page)(Page page);
    float (*get_page_width)(Page page);
    float (*get_page_height)(Page page);
    Bitmap (*bitmap_create_ex)(int width, int height, int format, void* first_scan, int stride);
    // Returns a boolean in newer builds and nothing in older ones; the result is never needed.
    void (*bitmap_fill_rect)(Bitmap bitmap, int left, int top, int width, int height, unsigned long colour);
    int (*bitmap_get_width)(Bitmap bitmap);
    int (*bitmap_get_height)(Bitmap bitmap);
    int (*bitmap_get_format)(Bitmap bitmap);
    void* (*bitmap_get_buffer)(Bitmap bitmap);
    int (*bitmap_get_stride)(Bitmap bitmap);
    void (*bitmap_destroy)(Bitmap bitmap);
    void (*render_page_bitmap)(Bitmap bitmap, Page page, int start_x, int start_y, int size_x, int size_y,
                               int rotate, int flags);
    void (*ffl_draw)(FormHandle form, Bitmap bitmap, Page page, int start_x, int start_y, int size_x,
                     int size_y, int rotate, int flags);
    FormHandle (*init_form_fill_environment)(Document document, FormFillInfo* info);
    void (*exit_form_fill_environment)(FormHandle form);
    int (*get_form_type)(Document document);
    TextPage (*text_load_page)(Page page);
    void (*text_close_page)(TextPage text_page);
    int (*text_get_bounded_text)(TextPage text_page, double left, double top, double right, double bottom,
                                 unsigned short* buffer, int buffer_length);
};

// Every entry point of `library`, or nothing when any one is missing.
std::optional<Api> look_up_api(const platform::DynamicLibrary& library);

}  // namespace pralune::pdfium
