// The side pages' area of the main window: the Settings page's filter controls with their locks, randomize presets,
// maps, curves and their dialogs, the Presets and Lighting pages, the page change and the state without documents,
// and the draft mode with the documents of an export run. Its state: where the Settings page's colour picker and
// curve editor were closed last, relative to the main window (the editor's placement rules, one memory per kind),
// a map control's picture loading and its menu's "Use Transparency" choice, a chosen preset's images loading, the
// no-documents state the window shows, and the documents of an export run. The form owns one and binds it as it
// builds the side pages; it runs the window's operations through the interfaces the form gives it (commands, the
// library's navigation, the previews, pictures, the side pages), uses the library column, the documents, the
// source images and the notices through theirs, and works on the records of the frame, the side tabs and the long
// operations. UI thread only.
#pragma once

#include "Application/Browser/SidePagesArea.h"
#include "Application/Dialogs/RenderingWait.h"
#include "Application/Panels/EditorDialogPlacement.h"
#include "Application/Browser/BrowserMapImageLoad.h"
#include "Application/Panels/EditorMapImageMenu.h"

#include "Zelk_Core/Events.h"
#include "Zelk_Core/Object.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace Controls
{
class ColorControl;
class ControlNotificationEventArgs;
class CurveControl;
class Form;
class MappableControl;
} // namespace Controls

namespace PVNLib
{
class Preset;
class PresetState;
class Property;
class RenderingContext;
} // namespace PVNLib

namespace PVN
{

class Document;
class BrowserWindow;
class ControlPreviewForm;
class DocumentsArea;
class ImageCommands;
class LibraryColumn;
class LibraryNavigation;
class NoticesArea;
class PreviewTabs;
class SidePages;
class SourceImages;
class WindowCommands;
struct BrowserFrame;
struct BrowserLongOperations;
struct BrowserSideTabs;

class BrowserControlsArea : public SidePagesArea, public virtual Zelk::Features::NonCopyable
{
public:
    // The form's interfaces, then the other areas', then the records.
    BrowserControlsArea(BrowserWindow& window, WindowCommands& commands, LibraryNavigation& navigation,
                        PreviewTabs& tabs, ImageCommands& image_commands, SidePages& pages, LibraryColumn& library,
                        DocumentsArea& documents, SourceImages& images, NoticesArea& notices, BrowserFrame& frame,
                        BrowserSideTabs& side, BrowserLongOperations& operations)
        : m_window(window), m_commands(commands), m_navigation(navigation), m_tabs(tabs),
          m_image_commands(image_commands), m_pages(pages), m_library(library), m_documents(documents),
          m_images(images), m_notices(notices), m_frame(frame), m_side(side), m_operations(operations)
    {
    }

    // The Settings page's filter controls (BrowserFilterControls.cpp).
    void bind_filter_controls();
    // StateError "Filter was not opened in Filter Browser form." without a render-ready document and filter.
    void check_filter_loaded() const override;
    // Sets the property on the same-named component of the document's context and of the controls' own context;
    // nothing happens when the document's component already has the value.
    void apply_control_property(const std::wstring& name, const PVNLib::Property& property);
    template <class Write>
    void apply_control_value(const Controls::ControlNotificationEventArgs& arguments, Write write);
    void on_control_check_changed(const Controls::ControlNotificationEventArgs& arguments);
    void on_control_value_changed(const Controls::ControlNotificationEventArgs& arguments);
    void on_control_number_changed(const Controls::ControlNotificationEventArgs& arguments);
    void on_color_changed(const Controls::ControlNotificationEventArgs& arguments);
    void on_variation_changed(const Controls::ControlNotificationEventArgs& arguments);
    // The fixed controls, locks and randomize presets (BrowserControlSettings.cpp); the maps, curves and their
    // dialogs (BrowserControlDialogs.cpp).
    void bind_control_settings();
    void bind_control_dialogs();
    void update_settings_controls() override;
    void restart_randomize_history() override;
    void update_seamless_region();
    void on_size_changed(const Controls::ControlNotificationEventArgs& arguments);
    void on_seamless_changed(const Controls::ControlNotificationEventArgs& arguments);
    template <class Change>
    void change_fixed_lock(Change change);
    void on_size_lock_changed(const Controls::ControlNotificationEventArgs& arguments);
    void on_variation_lock_changed(const Controls::ControlNotificationEventArgs& arguments);
    void on_control_lock_changed(const Controls::ControlNotificationEventArgs& arguments);
    // The filter's locks on the document's and the thumbnails' components and on the pages' toggles.
    void show_filter_locks();
    void on_unlock_all(const Zelk::Events::BaseEventArgs& arguments);
    void on_reset_locks(const Zelk::Events::BaseEventArgs& arguments);
    void on_randomize_preset(const Zelk::Events::BaseEventArgs& arguments);
    void apply_randomize_preset(const PVNLib::PresetState& preset);
    void apply_randomize_preset_to(PVNLib::RenderingContext& context, const PVNLib::PresetState& preset);
    bool run_control_dialog(Controls::Form& dialog, std::int32_t kind, const DialogRect& anchor,
                            const std::function<bool()>& run);
    void run_color_picker(Controls::ColorControl& swatch, const DialogRect& anchor);
    void on_color_swatch_click(const Controls::ControlNotificationEventArgs& arguments);
    void on_color_map_swatch_click(const Controls::ControlNotificationEventArgs& arguments);
    void on_color_map_color_changed(const Controls::ControlNotificationEventArgs& arguments);
    void on_grayscale_map_changed(const Controls::ControlNotificationEventArgs& arguments);
    void on_curve_edit(const Controls::ControlNotificationEventArgs& arguments);
    void apply_curve_control(Controls::CurveControl& control);
    void apply_map_control(Controls::MappableControl& control);
    void on_map_changed(const Zelk::Events::BaseEventArgs& arguments);
    void on_map_image_changed(const Zelk::Events::BaseEventArgs& arguments);
    void on_map_placement_changed(const Zelk::Events::BaseEventArgs& arguments);
    void on_map_image_pasted(const Zelk::Events::BaseEventArgs& arguments);
    // A click on a map control's picture: the placement window over the document's filter.
    void on_map_preview_click(const Zelk::Events::BaseEventArgs& arguments);
    void run_placement_window(Controls::MappableControl& map);
    // The image menu of a map control (BrowserMapImageMenu.cpp).
    void on_map_image_menu(const Zelk::Events::BaseEventArgs& arguments);
    void show_map_image_menu(Controls::MappableControl& map);
    EditorMapImageMenu::State map_image_menu_state(const Controls::MappableControl& map) const;
    void load_map_image(Controls::MappableControl& map, const std::wstring& image_id, bool reload, bool add_to_recent);
    void on_curve_changed(const Zelk::Events::BaseEventArgs& arguments);
    void on_curve_pasted(const Zelk::Events::BaseEventArgs& arguments);
    // The Presets and Lighting pages, the page change, the state without documents (BrowserSidePanels.cpp).
    void bind_side_panels();
    PVNLib::Preset current_preset() const;
    void on_preset_chosen(const Zelk::Events::BaseEventArgs& arguments);
    void on_preset_images_loaded() override;
    void on_preset_added(const Zelk::Events::BaseEventArgs& arguments);
    void on_preset_updated(const Zelk::Events::BaseEventArgs& arguments);
    void on_presets_deleted(const Zelk::Events::BaseEventArgs& arguments);
    void on_presets_reordered(const Zelk::Events::BaseEventArgs& arguments);
    void on_presets_dialog_closed(const Zelk::Events::BaseEventArgs& arguments);
    void on_preset_thumbnail_exception(const Zelk::Events::BaseEventArgs& arguments);
    void on_lighting_lock_changed(const Controls::ControlNotificationEventArgs& arguments);
    void on_side_tab_changed(const Controls::ControlNotificationEventArgs& arguments);
    void set_no_documents(bool on) override;
    // Keeps the side pages at least 436 units high, taking the space from the filters area.
    void on_layout_changed();
    // Draft mode and an export run's documents (BrowserDraftMode.cpp): prepare answers false when the wait for
    // their full-size render was cancelled (they are restored then).
    void on_draft_mode_clicked(const Controls::ControlNotificationEventArgs& arguments);
    void set_document_draft_mode(Document& document, bool draft);
    void set_draft_mode(bool draft);
    bool prepare_export_documents();
    void restore_export_documents();
    // Leaves or takes back the reduced preview (when switch_preview) and the draft mode of an export's document.
    void switch_export_document(Document& document, bool switch_preview, bool reduced, bool draft);
    void on_export_render_progress() override;
    // How the documents of an export run stand for its wait: their rendered share and whether all have rendered.
    RenderingWait::State export_render_state() const;

    EditorDialogPlacement dialogs;
    // Stands in for a dialog's modal run (tests): answers whether it was confirmed.
    std::function<bool(Controls::Form& dialog, const std::function<bool()>& run)> dialog_runner;
    std::unique_ptr<BrowserMapImageLoad> map_load;
    void drop_map_image_load() override { map_load.reset(); }
    // The handlers of a map control's picture being read leave the environment; its request stays with the load.
    void remove_map_image_handlers();
    void stop_control_thumbnails() override;
    void restart_control_thumbnails() override;
    // "Use Transparency" of the image menu for controls that show no built-in image.
    bool map_image_transparent = false;
    bool preset_loading = false;
    bool is_loading_preset() const override { return preset_loading; }
    // The built-in picture the preset being loaded was made on.
    std::wstring chosen_preset_image;
    bool no_documents_shown = false;
    // The placement window while it runs: a control change reaches its render too.
    ControlPreviewForm* placement_window = nullptr;
    // The documents of an export run with their reduced preview and draft mode before it, and the export's
    // wait in "Rendering..." for their full-size render.
    struct ExportDocument
    {
        Document* document = nullptr;
        bool reduced = false;
        bool draft = false;
    };
    std::vector<ExportDocument> export_documents;
    RenderingWait export_render_wait;
    // True while the export waits in the "Rendering..." window for the documents of its run to finish rendering.
    bool waiting_for_export_render = false;

private:
    BrowserWindow& m_window;
    WindowCommands& m_commands;
    LibraryNavigation& m_navigation;
    PreviewTabs& m_tabs;
    ImageCommands& m_image_commands;
    SidePages& m_pages;
    LibraryColumn& m_library;
    DocumentsArea& m_documents;
    SourceImages& m_images;
    NoticesArea& m_notices;
    BrowserFrame& m_frame;
    BrowserSideTabs& m_side;
    BrowserLongOperations& m_operations;
};

} // namespace PVN
