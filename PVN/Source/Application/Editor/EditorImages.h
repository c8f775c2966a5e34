// The filter editor's images: the source picture and the selection opened from a file, the clipboard or a built-in
// preview, a blank picture, the recent images' submenus, the shown result saved to a file or copied to the clipboard,
// and a map control's image menu. The long work runs as the window's one operation (EditorImageState); the area also
// holds the notices over the preview. The form owns one, reached as images(). It is given what it asks of the window
// (EditorImagesSession), the window's operations, the controls, the services and the resources, and the preview area's
// restart once the form has built both (use_preview). Its bodies are EditorImages.cpp (opening and the source picture's
// change), FilterEditorImageSaving.cpp (saving and copying) and FilterEditorMapImages.cpp (map controls). UI thread
// only.
#pragma once

#include "Application/Browser/FileProcessingOperation.h"
#include "Application/Dialogs/RenderingWait.h"
#include "Application/Editor/EditorImageProgress.h"
#include "Application/Editor/EditorImageState.h"
#include "Application/Editor/EditorImageWork.h"
#include "Application/Editor/EditorMapImages.h"
#include "Application/Editor/EditorStartState.h"

#include "Zelk_Core/Object.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace Controls
{
class Control;
class MappableControl;
class Menu;
class MenuItem;
} // namespace Controls

namespace PVNLib
{
class DataExchange;
class FileProcessingCompleteEvent;
class FileProcessingErrorEvent;
class FileProcessingProcessEvent;
} // namespace PVNLib

namespace Zelk
{
class Exception;
}

namespace PVN
{

class EditorMapImageLoad;
class FileProcessingForm;
class ApplicationResources;
struct EditorControls;
class EditorImagesSession;
class EditorPreviewRestart;
class FilterEditorOperations;
class DocumentServices;
class ServicesHost;

class EditorImages : public EditorImageProgress, public EditorMapImages, public virtual Zelk::Features::NonCopyable
{
public:
    enum ImageTarget : std::int32_t
    {
        IMAGE_MAIN = 0,
        IMAGE_SELECTION = 1,
    };
    enum ImageSource : std::int32_t
    {
        IMAGE_FROM_FILE = 0,
        IMAGE_FROM_CLIPBOARD = 1,
        IMAGE_FROM_BUILT_IN = 2,
    };

    EditorImages(EditorImagesSession& session, FilterEditorOperations& operations, const EditorControls& controls,
                 ServicesHost& services, DocumentServices& documents, ApplicationResources& resources);
    ~EditorImages() override;
    // The preview area is built after the images (it is given their progress): the form hands it over first in
    // its constructor.
    void use_preview(EditorPreviewRestart& preview) { m_preview = &preview; }

    // The image operations and the notices over the preview.
    EditorImageState& state() override { return m_state; }
    bool has_image_notice(const std::wstring& id) const { return m_state.has_notice(id); }

    std::vector<Controls::MenuItem*> fill_recent_images_menu(Controls::Menu& menu, std::uint32_t base);
    // The recent picture of the position (0 the most recent) as the target.
    void load_recent_image(std::uint32_t index, ImageTarget target);
    std::wstring choose_image_file();
    // The built-in preview pictures as radio items of the submenu, and the one of the position as the source.
    // The built-in pictures as radio items (the one shown checked, of either variant), then "Use Transparency".
    void fill_built_in_previews(Controls::Menu& menu);
    // The picture of the item, in the variant "Use Transparency" asks for; the one shown already stays.
    void load_built_in_preview(std::uint32_t index);
    // Flips "Use Transparency"; a built-in picture shown comes back in the other variant.
    void toggle_built_in_transparency();
    // The built-in previews follow the picture shown: with no artboard and a local exchange, the item of a built-in
    // picture is checked and "Use Transparency" tells its variant; any other picture unchecks the item checked.
    void update_builtin_previews_menu();
    void open_image(ImageTarget target);
    // remember_recent: the file goes to the front of the recent images once it is loaded (the open dialog's).
    // show_progress: a slow load shows its progress (the editor's own reloads of the picture show none).
    void load_image(const std::wstring& name, ImageSource source, ImageTarget target, bool remember_recent = false,
                    bool show_progress = true);
    bool can_paste_image() const;
    void create_new_image();
    void remove_source_mask();
    // The save dialog of a new session: the formats, the default one chosen, and "Untitled" in it.
    void prepare_save_dialog();
    void save_result_image();
    // Before a seamless save: tells when the image's aspect ratio keeps the picture from being seamless.
    void warn_seamless_region();
    // Copies the picture shown to the clipboard on a worker; its progress, its window and Cancel are the shared
    // file operation's, which ends in one of the two handlers below.
    void copy_image();
    // The encoded formats go to the clipboard; a copy taken before the rendering finished, or of a reduced
    // preview, says so.
    void on_copy_image_complete(std::vector<EditorImageWork::ClipboardImage>& formats, bool linear, bool partial,
                                bool reduced);
    // The worker's failure, told in a notice with its message cut to length.
    void on_copy_image_error(const Zelk::Exception& error);
    void report_window_progress(double value, bool done) override;
    // The time since start (seconds of the system clock): "1 hour 2 minutes 5 seconds", "59.50 seconds", whole
    // seconds once a minute has passed. The second form measures up to now.
    static std::wstring format_elapsed_time(double start);
    static std::wstring format_elapsed_time(double start, double now);

    // A save waits for the preview's rendering: the preview's end of rendering, complete or not, ends the wait.
    bool is_waiting_for_rendering() const override { return m_rendering_wait.is_waiting(); }
    void update_rendering_wait() override { m_rendering_wait.update(); }
    void note_preview_start() override { m_preview_failed = false; }
    void note_preview_failure() override
    {
        m_preview_failed = true;
        m_rendering_wait.fail();
    }

    // ---- Map controls ----
    void show_map_image_menu(Controls::Control& control, bool from_settings_panel) override;
    // Gives the map control the image once the image storage holds it (reload: read from its file again). A slow
    // load (under three quarters read after 2 seconds) shows "Loading..." with its progress; its Cancel gives up
    // the load and leaves the control's image as it was.
    // Without show_progress the load moves no progress window and shows none, however slow.
    void load_map_image(Controls::MappableControl& map, const std::wstring& image_id, bool reload, bool remember,
                        bool show_progress = true);
    // The progress window of a map control's load while it is shown, else none.
    FileProcessingForm* get_map_loading_window() const { return m_map_wait.progress.get(); }
    // Gives up a map control's load under way and its progress window (the form's release).
    void release_map_load();
    // Seconds of a steady clock (tests give their own).
    void set_clock(std::function<double()> clock) { m_clock = std::move(clock); }

    // A recent entry's full path shortened with an ellipsis to the menus' width in the window's font.
    std::wstring shorten_recent_path(const std::wstring& path) const;

private:
    // Whether "Use Transparency" is checked.
    bool built_in_transparency() const;
    // The standard picture's id is the document's after a load of it, and cleared after a load of another.
    void finish_image_loading(FileProcessingOperation::Outcome outcome, const Zelk::Exception* error, bool selection,
                              const std::wstring& remembered_path, const std::wstring& source_id);
    void refill_recent_images();
    // The preview follows a new source picture: its size, a preview storage of its own, the rendering size in
    // proportion; the picture is counted.
    void on_source_image_changed();
    // The preview's storage made anew for the picture of that working size, the size kept in proportion.
    void renew_preview_storage(PVNLib::DataExchange& data, std::int32_t width, std::int32_t height);
    // A new source picture of the window's own exchange counts for the start tip, up to 3.
    void count_new_open_image(PVNLib::DataExchange& data);
    // Takes the rendering size's ratio to the picture before a new, opened or pasted picture (or a selection)
    // replaces it.
    void remember_image_proportions();
    // The preview restarted and the workspace's thumbnails drawn again, the menu items enabled anew.
    void resume_after_image_change();
    // The preview's rendering starts anew; nothing while rendering is suspended.
    void restart_preview_rendering();
    // After a new picture or a dropped selection: the settings controls, the presets' built-in picture (when asked),
    // the preview restarted, every thumbnail asked for anew, the filter controls in their order and the panels.
    void refresh_after_image_change(bool store_picture);
    // The filter controls' thumbnails and the component settings' rows drawn again for a changed picture.
    void refresh_image_panels();
    // Shows "Rendering..." until the preview's rendering has ended (complete, stopped or failed); false when the
    // user cancelled.
    bool wait_for_preview_rendering();
    // A save renders the picture at its full size: the reduced preview is left before the save waits for the
    // rendering and comes back at every end of the save. Switches the exchange's proxy mode, the preview's size and
    // sampling rate and the document's caches with it; nothing when the mode is already the one asked for.
    void set_save_preview_reduced(bool reduced);
    // The gamma notice after a load (0) or a save (1), or its removal.
    void update_gamma_notice(std::int32_t kind);
    // The gamma notice for a load (kind 0) or a save (kind 1), with the help link; it replaces one shown.
    void show_gamma_notice(bool gamma_correction, std::int32_t kind, double gamma);
    void remove_gamma_notice();
    // A map control's load reports reading step done of total of the image.
    void report_map_image_progress(std::int32_t done, std::int32_t total, const std::wstring& image_id);
    void run_map_loading_window(std::int32_t done, std::int32_t total, const std::wstring& image_id);
    // Cancel of the map load's window: the load is given up, the window and the rendering come back.
    void cancel_map_load();

    EditorImagesSession& m_session;
    FilterEditorOperations& m_operations;
    const EditorControls& m_controls;
    ServicesHost& m_services;
    DocumentServices& m_document_services;
    ApplicationResources& m_resources;
    EditorPreviewRestart* m_preview = nullptr;
    EditorImageState m_state;
    // A save's wait for the preview's rendering, and whether an item of the preview's rendering failed since it
    // started.
    RenderingWait m_rendering_wait;
    bool m_preview_failed = false;
    // The name "Save Image As..." proposes: "Untitled" in the default format, then the last one chosen.
    std::wstring m_save_file_name;
    std::unique_ptr<EditorMapImageLoad> m_map_load;
    // A map control's load: whether it runs, its progress window, when it started and whether the window may
    // still be shown.
    EditorStartState m_map_wait;
    double m_map_load_start = 0;
    bool m_map_window_pending = false;
    bool m_map_show_progress = true;
    std::function<double()> m_clock;
};

} // namespace PVN
