#pragma once
// One-line descriptions of render messages, so tests compare whole sequences at a glance.
#include <string>

#include "render_engine/render_messages.h"

namespace pralune::test {

std::string describe(const RenderCommand& command);
std::string describe(const RenderResult& result);

}  // namespace pralune::test
