/* The pinned libpdfium.so, carried inside the program as its stored copy. The build
   passes the file's path as PRALUNE_PDFIUM_LIB and rebuilds this when the file changes. */
    .section .rodata.pralune_pdfium_stored_copy, "a"
    .balign 64
    .globl pralune_pdfium_stored_copy_bytes
    .type pralune_pdfium_stored_copy_bytes, @object
pralune_pdfium_stored_copy_bytes:
    .incbin PRALUNE_PDFIUM_LIB
pralune_pdfium_stored_copy_end:
    .size pralune_pdfium_stored_copy_bytes, pralune_pdfium_stored_copy_end - pralune_pdfium_stored_copy_bytes

    .balign 8
    .globl pralune_pdfium_stored_copy_length
    .type pralune_pdfium_stored_copy_length, @object
pralune_pdfium_stored_copy_length:
    .quad pralune_pdfium_stored_copy_end - pralune_pdfium_stored_copy_bytes
    .size pralune_pdfium_stored_copy_length, 8

    .section .note.GNU-stack, "", @progbits
