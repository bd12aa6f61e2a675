/*
 * Picks the interface language by asking the given reader for four variables in falling priority.
 */
#include "platform/ui_language.h"

namespace pralune::platform {

std::optional<std::string> preferred_ui_language(const EnvReader& env) {
    for (const char* name : {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"}) {
        auto value = env(name);
        if (!value) continue;
        std::string tag = *value;
        // "de:en" becomes "de"; ":en" becomes empty, so LC_ALL is tried next.
        if (std::string_view(name) == "LANGUAGE") tag = tag.substr(0, tag.find(':'));
        if (!tag.empty()) return tag;
    }
    return std::nullopt;
}

}  // namespace pralune::platform
