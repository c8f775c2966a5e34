// What the main window's source images area offers its other areas: the wait for a source image still being
// read, whether the one being read is the selection, the file an image's identifier names, and a document's
// preview rendered reduced or at the picture's size, the channel a save writes, and a save's render progress. The source images area (BrowserImagesArea) implements it. UI thread only.
#pragma once

#include <cstdint>
#include <string>

namespace PVN
{

class Document;

class SourceImages
{
public:
    // Returns once no source image is being read.
    virtual void wait_for_load() = 0;
    // The image being read goes to the selection.
    virtual bool loads_selection() const = 0;
    // The file the identifier names, which may not exist. Zelk::RuntimeError when a path the user chose names an
    // existing file that is no image file.
    virtual std::wstring source_image_path(const std::wstring& id) const = 0;
    // Renders the document's preview reduced or at the picture's size: its filter, result caches and view follow.
    virtual void set_preview_reduced(Document& document, bool reduced) = 0;
    // The active document's current channel of its channel set.
    virtual std::uint64_t selected_channel() const = 0;
    // The full-size render a save waits for went on (or finished).
    virtual void on_save_render_progress(bool finished) = 0;
    // The Built-In Previews items mark the active document's built-in picture (a local data exchange only).
    virtual void update_built_in_preview_marks() = 0;

protected:
    ~SourceImages() = default;
};

} // namespace PVN
