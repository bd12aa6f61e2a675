/*
 * Finds the window an SDL event belongs to and passes the event on twice: first to that window's
 * ImGui backend, then, for the kinds handled here, to its input queue. Along the way it marks the
 * window as touched and tells the renderer when the window's picture can no longer be relied on.
 * The RoutedEvent it returns sums up what happened, so the caller need not look into the event
 * again.
 */
#include "platform_window/event_router.h"

#include <imgui.h>
#include <backends/imgui_impl_sdl.h>

#include "platform_window/gl_renderer.h"
#include "platform_window/sdl_keys.h"

namespace pralune::platform {

namespace {

// The GUI's index of an SDL mouse button; the GUI knows three.
std::optional<int> gui_button(Uint8 sdl_button) {
    // SDL numbers the middle button before the right one and ImGui the other way round, so
    // subtracting one would not do.
    switch (sdl_button) {
        case SDL_BUTTON_LEFT: return 0;
        case SDL_BUTTON_RIGHT: return 1;
        case SDL_BUTTON_MIDDLE: return 2;
        default: return std::nullopt;
    }
}

// SDL_Event is a union whose window id sits in a different member for each type, so the type
// decides which one may be read. A type not listed gives nothing, and route_event then falls back
// to the main window.
std::optional<Uint32> event_window(const SDL_Event& e) {
    switch (e.type) {
        case SDL_WINDOWEVENT: return e.window.windowID;
        case SDL_KEYDOWN:
        case SDL_KEYUP: return e.key.windowID;
        case SDL_TEXTINPUT: return e.text.windowID;
        case SDL_MOUSEMOTION: return e.motion.windowID;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: return e.button.windowID;
        case SDL_MOUSEWHEEL: return e.wheel.windowID;
        case SDL_DROPFILE:
        case SDL_DROPTEXT:
        case SDL_DROPBEGIN:
        case SDL_DROPCOMPLETE: return e.drop.windowID;
        default: return std::nullopt;
    }
}

}  // namespace

RoutedEvent route_event(const SDL_Event& e, NativeWindow& main, const std::function<NativeWindow*(Uint32)>& other,
                        GlRenderer* renderer) {
    RoutedEvent routed;
    if (e.type == SDL_QUIT) {
        main.input.close();
        return routed;
    }
    const auto id = event_window(e);
    NativeWindow* target = &main;
    // `other` is asked only about ids that are not the main window's own.
    if (id && !(main.window && SDL_GetWindowID(main.window) == *id)) {
        if (NativeWindow* found = other(*id)) target = found;
    }
    routed.window = target;
    target->touched = true;
    if (target == &main && e.type == SDL_WINDOWEVENT &&
        (e.window.event == SDL_WINDOWEVENT_MOVED || e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED ||
         e.window.event == SDL_WINDOWEVENT_SHOWN)) {
        routed.main_moved = true;
    }
    // Exposed, resized, shown again: what the window shows is no longer known. The pointer
    // crossing its edge changes nothing in it.
    if (e.type == SDL_WINDOWEVENT && e.window.event != SDL_WINDOWEVENT_ENTER && e.window.event != SDL_WINDOWEVENT_LEAVE &&
        renderer) {
        renderer->window_changed(target->window);
    }
    // ImGui's context is global, and the backend works on whichever is current. The caller's
    // context is put back, so an event arriving between its GUI calls leaves them undisturbed.
    ImGuiContext* previous = ImGui::GetCurrentContext();
    ImGui::SetCurrentContext(target->gui);
    ImGui_ImplSDL2_ProcessEvent(&e);
    ImGui::SetCurrentContext(previous);
    if (e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_CLOSE) {
        target->input.close();
    } else if (e.type == SDL_KEYDOWN) {
        const Key key = key_from_sdl(e.key.keysym.sym);
        // A key without a mapping reaches the GUI alone and leaves `routed.key` unset; a repeat
        // counts as a press here.
        if (key != Key::None) {
            target->input.key(KeyPress{key, e.key.repeat != 0});
            routed.key = key;
        }
    } else if (e.type == SDL_MOUSEMOTION) {
        const PointerPoint at{static_cast<float>(e.motion.x), static_cast<float>(e.motion.y)};
        target->input.pointer({PointerEvent::Kind::Motion, at});
        routed.motion = true;
    } else if (e.type == SDL_MOUSEBUTTONDOWN || e.type == SDL_MOUSEBUTTONUP) {
        if (const auto button = gui_button(e.button.button)) {
            const PointerPoint at{static_cast<float>(e.button.x), static_cast<float>(e.button.y)};
            const auto kind = e.type == SDL_MOUSEBUTTONDOWN ? PointerEvent::Kind::Press : PointerEvent::Kind::Release;
            target->input.pointer({kind, at, *button});
        }
    } else if (e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_ENTER) {
        target->input.pointer({PointerEvent::Kind::Enter});
    } else if (e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_LEAVE) {
        target->input.pointer({PointerEvent::Kind::Leave});
    } else if (e.type == SDL_DROPFILE && e.drop.file) {
        target->input.drop(e.drop.file);
        // SDL leaves the dropped path's memory to the receiver of the event. It is freed only
        // after the queue has had it, and the caller must not read it afterwards.
        SDL_free(e.drop.file);
    }
    return routed;
}

}  // namespace pralune::platform
