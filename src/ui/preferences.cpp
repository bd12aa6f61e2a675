/*
 * Turns the values of the preference enums into the words the preferences window shows. Each
 * function covers one enum, and its result is a view of a string literal, so it stays valid for
 * the whole run and a caller may keep it. Only the network mode words its closed box and its
 * opened list differently.
 */
#include "ui/preferences.h"

namespace pralune::ui {

std::string_view closed_label(RenderModeChoice value) {
    switch (value) {
        case RenderModeChoice::Speed: return "Perf.";
        case RenderModeChoice::Balanced: return "Balanced";
        case RenderModeChoice::Quality: return "Quality";
    }
    // Reached only by a value outside the enumerators, which then shows as empty text.
    return "";
}

std::string_view closed_label(NetworkOutputMode value) {
    switch (value) {
        case NetworkOutputMode::Off: return "Off";
        case NetworkOutputMode::Ndi: return "NDI (Studio Level)";
        case NetworkOutputMode::Omt: return "OMT (Ultra Low Latency)";
    }
    return "";
}

std::string_view list_label(NetworkOutputMode value) {
    switch (value) {
        case NetworkOutputMode::Off: return "Off";
        case NetworkOutputMode::Ndi: return "NDI";
        case NetworkOutputMode::Omt: return "OMT";
    }
    return "";
}

std::string_view closed_label(OmtQuality value) {
    switch (value) {
        case OmtQuality::Low: return "Low (High Perf)";
        case OmtQuality::Medium: return "Medium (Balanced)";
        case OmtQuality::High: return "High (Max Quality)";
    }
    return "";
}

std::string_view list_label(OmtQuality value) { return closed_label(value); }

std::string_view closed_label(VideoLaunchMode value) {
    switch (value) {
        case VideoLaunchMode::Fullscreen: return "Fullscreen (VLC/mpv)";
        case VideoLaunchMode::SystemDefault: return "System Default";
        case VideoLaunchMode::CustomCommand: return "Custom Command";
    }
    return "";
}

std::string_view list_label(VideoLaunchMode value) { return closed_label(value); }

}  // namespace pralune::ui
