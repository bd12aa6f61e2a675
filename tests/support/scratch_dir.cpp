/*
 * Puts test files below the temporary folder.
 */
#include "scratch_dir.h"

#include <system_error>

#include "pdf_writer.h"

namespace pralune::test {

std::filesystem::path ScratchDir::write(std::string_view name, std::string_view content) const {
    // `name` must be relative: joining an absolute path would drop the folder.
    const auto file = path() / name;
    std::error_code ignored;
    std::filesystem::create_directories(file.parent_path(), ignored);
    write_file_bytes(file, content);
    return file;
}

}  // namespace pralune::test
