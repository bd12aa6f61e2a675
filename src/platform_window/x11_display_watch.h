#pragma once
// Hears of the monitors changing (X11 RandR): an output turned off or on, moved or resized.
// SDL 2.26 reports only outputs that are plugged in or out; a projector whose output is
// switched off keeps its place in SDL's display list. On other video drivers nothing is heard.
#include <SDL.h>

namespace pralune::platform {

// Lets the RandR events through SDL's event filter as system events, so the loop wakes for
// them, and hands every other event to the filter that was set before it. Made after that
// filter and gone before it; one at a time, on the thread that pumps the events.
class DisplayChangeWatch {
public:
    explicit DisplayChangeWatch(SDL_Window* any_window);
    ~DisplayChangeWatch();
    DisplayChangeWatch(const DisplayChangeWatch&) = delete;
    DisplayChangeWatch& operator=(const DisplayChangeWatch&) = delete;

    // Whether the monitors changed since the last call.
    bool take_change();

private:
    static int filter(void* self, SDL_Event* event);

    int event_base_ = -1;  // RandR's first event number; -1 without RandR
    bool changed_ = false;
    SDL_EventFilter previous_ = nullptr;
    void* previous_data_ = nullptr;
    bool system_events_were_on_ = false;
};

}  // namespace pralune::platform
