// When the View menu's zoom, preview-size and original commands are enabled, from the state of the active document
// and its preview. Without a document nothing can be zoomed, reduced or compared; without a preview nothing can be
// zoomed.
#pragma once

#include <cstdint>

namespace PVN::ViewCommandRules
{

struct State
{
    // The window is not in its no-document state.
    bool documents = false;
    // The active document, and whether the documents view shows a preview of it.
    bool document = false;
    bool preview = false;
    // The preview's zoom factor and its allowed range (meaningful with a preview only).
    std::int32_t zoom = 1;
    std::int32_t min_zoom = 1;
    std::int32_t max_zoom = 1;
    // The active document's proxy sampling rate (meaningful with a document only).
    std::uint32_t sampling_rate = 1;
};

inline bool zoom_in(const State& state)
{
    return state.documents && state.preview && state.zoom != state.max_zoom;
}

inline bool zoom_out(const State& state)
{
    return state.documents && state.preview && state.zoom != state.min_zoom;
}

// A document whose image is too small for a reduced preview offers only the actual size.
inline bool reduced(const State& state)
{
    return state.documents && state.document && state.sampling_rate > 1;
}

inline bool show_original(const State& state)
{
    return state.documents;
}

} // namespace PVN::ViewCommandRules
