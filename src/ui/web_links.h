#pragma once
// The web addresses the interface links to, taken from the settings, and the one way a
// link is opened.
#include <string>
#include <string_view>

#include "platform/ui_language.h"

namespace pralune::ui {

struct AppServices;

inline constexpr std::string_view DEFAULT_SITE_URL = "https://www.ostrevo.com";
inline constexpr std::string_view DEFAULT_NDI_URL = "https://ndi.video";

// BRISQUEL_SITE_URL, else the maker's site; a set, non-empty value is taken as it stands.
std::string site_url(const platform::EnvReader& env);
// BRISQUEL_NDI_URL, else the NDI vendor's site; a set, non-empty value is taken as it stands.
std::string ndi_url(const platform::EnvReader& env);

// "{site}/#downloads".
std::string downloads_url(std::string_view site);

// The host name of an address: what follows the scheme up to the first '/', '?', '#' or
// ':'; the whole text when there is no scheme.
std::string link_host_name(std::string_view address);

// Opens the address through the services' opener; a refused or failed open logs one error
// record and opens nothing.
void open_link(const AppServices& services, std::string_view address);

}  // namespace pralune::ui
