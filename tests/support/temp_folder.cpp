/*
 * Makes a uniquely named folder on construction and deletes its whole tree on destruction.
 */
#include "temp_folder.h"

#include <cstdlib>
#include <stdexcept>
#include <string>
#include <system_error>

namespace pralune::test {

TempFolder::TempFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "pralune_test_XXXXXX").string();
    // mkdtemp fills in the X's inside `pattern` itself, so the real name is there only afterwards.
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed for " + pattern);
    path_ = pattern;
}

TempFolder::~TempFolder() {
    std::error_code ignored;
    // Tests may leave folders without write permission behind; give it back first.
    for (auto it = std::filesystem::recursive_directory_iterator(path_, ignored);
         it != std::filesystem::recursive_directory_iterator(); it.increment(ignored)) {
        // is_directory follows links, so without the second check a link's target outside the
        // folder would be changed.
        if (it->is_directory(ignored) && !it->is_symlink(ignored)) {
            // Done before the iterator steps on, as that step enters the folder.
            std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                         std::filesystem::perm_options::add, ignored);
        }
    }
    std::filesystem::remove_all(path_, ignored);
}

}  // namespace pralune::test
