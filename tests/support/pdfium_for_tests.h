#pragma once
// Engines for tests bind the pinned library in the build folder and nothing else, so no
// test writes the stored copy into the real temporary folder by accident.
#include "render_engine/pdfium_binding.h"

namespace pralune::test {

inline PdfiumSearch build_folder_pdfium() {
    PdfiumSearch search;
    search.libraries = {PRALUNE_BUILD_DIR "/libpdfium.so"};
    search.stored_copy = false;
    return search;
}

}  // namespace pralune::test
