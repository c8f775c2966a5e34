// The main window's source images, clipboard and saving: the loader that reads the active document's image or
// selection, the load in progress, and the long operations of saving and copying. The form owns one and binds it as
// it builds its menus; it runs the window's operations through the interfaces the form gives it (commands, the
// previews, pictures), uses the documents, the notices, the artboards and the side pages through theirs and works
// on the long operations' record; it offers the other areas SourceImages; the bodies are BrowserImages.cpp,
// BrowserClipboard.cpp, BrowserSaving.cpp and PreviewRendering.cpp. UI thread only.
#pragma once

#include "Application/Browser/SourceImages.h"
#include "Application/Dialogs/RenderingWait.h"
#include "Application/Documents/Export/ExportManager.h"

#include "PVNLib/DataExchange/DataExchangeLoader.h"

#include "Zelk_Core/Object.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace Controls
{
class OpenDialog;
class MenuItem;
class MenuPopupEventArgs;
} // namespace Controls

namespace Zelk
{
class Exception;
}

namespace PVN
{

class Document;
class ArtboardTabs;
class DocumentsArea;
class BrowserWindow;
class ImageCommands;
class SidePagesArea;
class NoticesArea;
class PreviewTabs;
class WindowCommands;
struct BrowserLongOperations;

class BrowserImagesArea : public SourceImages, public virtual Zelk::Features::NonCopyable
{
public:
    BrowserImagesArea(BrowserWindow& window, WindowCommands& commands, PreviewTabs& tabs, ImageCommands& image_commands,
                      DocumentsArea& documents, BrowserLongOperations& operations)
        : m_window(window), m_commands(commands), m_tabs(tabs), m_image_commands(image_commands),
          m_documents(documents), m_operations(operations)
    {
    }
    // The areas it uses, made after it: the notices, the artboards that wait for a picture, the side pages' map
    // picture loads; the form gives them as it is made.
    void use_areas(NoticesArea& notices, ArtboardTabs& artboards, SidePagesArea& map_loads)
    {
        m_notices = &notices;
        m_artboards = &artboards;
        m_map_loads = &map_loads;
    }

    void bind_image_menus();
    void on_recent_images_popup(Controls::MenuPopupEventArgs& arguments);
    void fill_recent_files_menu(Controls::MenuItem& submenu);
    void on_recent_image(std::uint32_t id);
    void on_built_in_preview(std::uint32_t id);
    void on_use_transparency();
    void update_built_in_preview_marks() override;
    // The file the identifier names; empty when it names a file that does not exist.
    std::wstring source_image_path(const std::wstring& id) const override;
    // The image loader's end: completion, failure or cancellation. Each runs the end every load shares
    // (end_image_loading); the loaded image is taken only on completion, the failure's message shown only on error.
    // A cancelled load of an artboard's picture closes the artboard's tab and goes on with the artboards that
    // wait to open.
    void on_image_loading_complete();
    void on_image_loading_error(const Zelk::Exception* error);
    void on_image_loading_cancelled();
    void end_image_loading(bool completed, const Zelk::Exception* error);
    // The start of every load's end: the progress window shown for it is completed. False when no load is pending.
    bool end_load_form();
    // A step of the load: the progress window's bar, and the window itself once a load is slow (two seconds and
    // under three quarters done); its Cancel gives the load up.
    void on_image_loading_progress(const PVNLib::DataExchangeLoader::ProgressEventArgs& arguments);
    std::wstring selection_size_message() const;
    // Renders the document's preview reduced or at the picture's size: its filter, result caches and view follow.
    void set_preview_reduced(Document& document, bool reduced) override;
    // The end of a load, whatever its outcome: the window enabled, the preview rendering again.
    void end_image_load();
    void discard_pasted_file();
    // Gives up a load or a map control's picture still being read and releases the loader.
    void release_images();
    // Returns once no source image is being read: a load under way ends (its end handled) first.
    void wait_for_load() override;
    bool loads_selection() const override { return loading_selection; }
    std::uint64_t selected_channel() const override;
    void on_save_render_progress(bool finished) override;
    // Puts the encoded copies on the clipboard; whole tells whether the copied picture had every cell rendered.
    void finish_copy(const std::vector<std::pair<int, std::vector<std::uint8_t>>>& encoded, bool whole);
    void show_copy_notice(const std::wstring& id, const std::wstring& heading, const std::wstring& text);
    // The open dialog's image file, or nothing when it was cancelled.
    std::wstring choose_source_image_file();

    // What a load reads into.
    enum Target
    {
        main_image = 0,
        selection = 1,
    };

    std::unique_ptr<PVNLib::DataExchangeLoader> image_loader;
    // The image or selection being loaded: its identifier, and where it goes.
    std::optional<std::wstring> pending_image_id;
    bool loading_selection = false;
    bool add_to_recent = false;
    // Set while a load is given up and its end waited for (a filter being left).
    bool abandoning = false;
    // When the load started (seconds of the window's clock), whether its progress window may still be shown, and
    // whether it runs.
    double load_started = 0;
    bool load_form_pending = false;
    bool load_form_shown = false;
    // The path the loader reads, and the temporary file that holds a pasted image until its load ended.
    std::wstring loading_path;
    std::wstring pasted_file;
    // Set by the last save or copy: colour was written as linear HDR output.
    bool hdr_colour_output = false;
    // A save waits in the "Rendering..." window for the full-size render to end.
    RenderingWait render_wait;
    // The items of File > Export..., kept between runs of its dialog; made with the window.
    std::unique_ptr<ExportManager> export_manager;
    // The window's dialog of source images (the window owns it).
    Controls::OpenDialog* open_image_dialog = nullptr;

private:
    BrowserWindow& m_window;
    WindowCommands& m_commands;
    PreviewTabs& m_tabs;
    ImageCommands& m_image_commands;
    DocumentsArea& m_documents;
    BrowserLongOperations& m_operations;
    NoticesArea* m_notices = nullptr;
    ArtboardTabs* m_artboards = nullptr;
    SidePagesArea* m_map_loads = nullptr;
};

} // namespace PVN
