# The stored PDFium copy is assembled from the pinned library file; rebuild when it changes.
set(pralune_stored_copy_src "${CMAKE_CURRENT_SOURCE_DIR}/src/render_engine/pdfium_stored_copy.S")
set_source_files_properties("${pralune_stored_copy_src}" PROPERTIES
  OBJECT_DEPENDS "${PRALUNE_PDFIUM_LIB}"
  COMPILE_DEFINITIONS "PRALUNE_PDFIUM_LIB=\"${PRALUNE_PDFIUM_LIB}\"")
