#pragma once
// The premultiplication rule of rendered pages lives with the page pixels.
#include "render_engine/page_pixels.h"
