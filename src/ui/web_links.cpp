/*
 * Picks the site addresses from an environment reader or a built-in fallback, derives other texts
 * from them by plain string work, and passes addresses to the services' opener.
 */
#include "ui/web_links.h"

#include "platform/log.h"
#include "ui/app.h"

namespace pralune::ui {

namespace {

std::string setting(const platform::EnvReader& env, const char* name, std::string_view fallback) {
    if (env) {
        // An empty value names no site: a link to it would open nothing.
        if (auto value = env(name); value && !value->empty()) return *value;
    }
    return std::string(fallback);
}

}  // namespace

std::string site_url(const platform::EnvReader& env) { return setting(env, "BRISQUEL_SITE_URL", DEFAULT_SITE_URL); }

std::string ndi_url(const platform::EnvReader& env) { return setting(env, "BRISQUEL_NDI_URL", DEFAULT_NDI_URL); }

std::string downloads_url(std::string_view site) { return std::string(site) + "/#downloads"; }

std::string link_host_name(std::string_view address) {
    if (const auto scheme = address.find("://"); scheme != std::string_view::npos) address.remove_prefix(scheme + 3);
    return std::string(address.substr(0, address.find_first_of("/?#:")));
}

void open_link(const AppServices& services, std::string_view address) {
    if (!services.open_link) return;
    if (auto opened = services.open_link(address); !opened) {
        platform::log_error("[pralune::ui] Link not opened: " + opened.error());
    }
}

}  // namespace pralune::ui
