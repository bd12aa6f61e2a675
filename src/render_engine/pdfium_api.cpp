/*
 * Fills a table of PDFium functions from a loaded library, by exported name. The table is handed
 * out only when every lookup succeeded, so its users need not check single entries. The addresses
 * hold only while the library stays loaded, and the table does not keep it loaded: whoever stores
 * an Api must keep the library beside it.
 */
#include "render_engine/pdfium_api.h"

namespace pralune::pdfium {
namespace {

// The type of the slot decides the cast, so the signature comes from the Api declaration. Nothing
// compares it with the library's real function: a wrong declaration still looks up fine and goes
// wrong only when called.
template <typename Function>
bool look_up(const platform::DynamicLibrary& library, const char* name, Function& slot) {
    auto address = library.symbol(name);
    if (!address) return false;
    slot = reinterpret_cast<Function>(*address);
    return true;
}

}  // namespace

std::optional<Api> look_up_api(const platform::DynamicLibrary& library) {
    Api api{};
    // The chain stops at the first missing name and leaves the later slots null. A member added to
    // Api needs its own lookup here, or it stays null while the table still counts as complete.
    const bool complete =
        look_up(library, "FPDF_InitLibrary", api.init_library) &&
        look_up(library, "FPDF_DestroyLibrary", api.destroy_library) &&
        look_up(library, "FPDF_LoadCustomDocument", api.load_custom_document) &&
        look_up(library, "FPDF_GetLastError", api.get_last_error) &&
        look_up(library, "FPDF_CloseDocument", api.close_document) &&
        look_up(library, "FPDF_GetPageCount", api.get_page_count) &&
        look_up(library, "FPDF_LoadPage", api.load_page) &&
        look_up(library, "FPDF_ClosePage", api.close_page) &&
        look_up(library, "FPDF_GetPageWidthF", api.get_page_width) &&
        look_up(library, "FPDF_GetPageHeightF", api.get_page_height) &&
        look_up(library, "FPDFBitmap_CreateEx", api.bitmap_create_ex) &&
        look_up(library, "FPDFBitmap_FillRect", api.bitmap_fill_rect) &&
        look_up(library, "FPDFBitmap_GetWidth", api.bitmap_get_width) &&
        look_up(library, "FPDFBitmap_GetHeight", api.bitmap_get_height) &&
        look_up(library, "FPDFBitmap_GetFormat", api.bitmap_get_format) &&
        look_up(library, "FPDFBitmap_GetBuffer", api.bitmap_get_buffer) &&
        look_up(library, "FPDFBitmap_GetStride", api.bitmap_get_stride) &&
        look_up(library, "FPDFBitmap_Destroy", api.bitmap_destroy) &&
        look_up(library, "FPDF_RenderPageBitmap", api.render_page_bitmap) &&
        look_up(library, "FPDF_FFLDraw", api.ffl_draw) &&
        look_up(library, "FPDFDOC_InitFormFillEnvironment", api.init_form_fill_environment) &&
        look_up(library, "FPDFDOC_ExitFormFillEnvironment", api.exit_form_fill_environment) &&
        look_up(library, "FPDF_GetFormType", api.get_form_type) &&
        look_up(library, "FPDFText_LoadPage", api.text_load_page) &&
        look_up(library, "FPDFText_ClosePage", api.text_close_page) &&
        look_up(library, "FPDFText_GetBoundedText", api.text_get_bounded_text);
    // One missing name refuses the library as a whole, and the search in pdfium_binding.cpp then
    // goes on to its next candidate.
    if (!complete) return std::nullopt;
    return api;
}

}  // namespace pralune::pdfium
