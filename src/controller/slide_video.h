#pragma once
#include <string>

namespace pralune {

// A video attached to one slide.
struct SlideVideo {
    std::string path;   // the video file
    bool loop = true;   // on when attached; the slide media block switches it
};

}  // namespace pralune
