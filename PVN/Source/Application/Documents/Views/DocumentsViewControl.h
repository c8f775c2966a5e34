// The area of the main window that holds the open documents: a strip of tab headers with a "+" button along
// its top and, below it, the view of the current tab. It owns the views, decides which tab is current, closes
// tabs, routes every view's notifications to one set of events of its own, keeps the notices shown while no
// tab exists, applies changed options to every view and shows the gamma notice. With a project open its tabs
// are the project's artboards. It never creates or frees a document itself.
#pragma once

#include "Application/Documents/Views/DocumentsHeaderItem.h"
#include "Application/Documents/Views/DocumentViewEvents.h"

#include "Controls/BitmapWrapper.h"
#include "Controls/CustomControl.h"

#include "PVNLib/Rendering/RenderingManager.h"

#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <string>
#include <vector>

namespace Controls
{
class Edit;
class ContextMenuEventArgs;
class FocusEventArgs;
class KeyboardEventArgs;
class MessageEventArgs;
}

namespace PVNLib
{
class FilterStorageBase;
}

namespace PVN
{

class Document;
class DocumentNotifyEventArgs;
class DocumentServices;
class DocumentView;
class DocumentsViewDialogs;
class ExportManager;
class IColorInspector;
class IExportForm;
class INotifyManager;
class OptionsChangedEvent;

class DocumentsViewControl : public Controls::CustomDrawControl
{
public:
    using Items = std::list<std::unique_ptr<DocumentsHeaderItem>>;
    using Position = Items::iterator;

    static constexpr double TAB_WIDTH = 150;
    static constexpr double MIN_TAB_WIDTH = 5;
    static constexpr double NEW_TAB_WIDTH = 25;
    static constexpr double ICON_MARGIN = 6;
    static constexpr double ICON_SIZE = 19;
    // Opacity of the black laid over the icon box's outer ring: 20 % of full.
    static constexpr std::uint8_t ICON_RING_FADE = 51;
    static constexpr double TEXT_OFFSET = 31;
    static constexpr double TEXT_RIGHT_MARGIN = 20;
    static constexpr double PROGRESS_HEIGHT = 4;
    static constexpr double RENAME_HEIGHT = 21;
    static constexpr double RENAME_MIN_WIDTH = 80;
    static constexpr double EMPTY_TEXT_TOP = 100;

    // The services are what the control and its views ask of the running application. The dialogs make the
    // colour inspector, owned by the parent, which the control keeps and hands to every view, and the export
    // dialog of run_export. Both stay the caller's and outlive the control.
    DocumentsViewControl(Controls::Control* parent, DocumentServices& services, double header_height,
                         DocumentsViewDialogs& dialogs);
    ~DocumentsViewControl() override;

    void release() override;
    void dispose() override;

    // ---- Tabs ----
    void add_document(Document* document, DocumentView* source, bool insert_after_source, bool start_fetching);
    void add_document(Document* document) { add_document(document, nullptr, false, false); }
    DocumentView* find_view(const Document* document) const;
    // StateError "Current Document is not selected in DocumentsView control." without a current tab.
    DocumentView& get_current_view() const;
    INotifyManager& get_notify_manager() const;
    bool has_documents() const { return !m_items.empty(); }
    std::uint32_t get_render_ready_count() const;
    bool has_render_ready_document() const;
    void select_document(const Document* document);
    // The current tab's document changes what it shows (another artboard, another picture) inside `change`: told
    // as a change of the current tab (before and after), its preview takes the new picture's size, and the strip
    // and the tabs' artboards follow. Without a current tab `change` only runs.
    void change_current(const std::function<void()>& change);
    // Closes the tab at the position (nothing at the end).
    void close_item(Position position);
    void close_current();
    void close_document(const Document* document);
    void close_all();
    // The same with the switch, tabs-changed, progress, render-error and preset-images events silent while the
    // tabs close (each tab's closing and closed events still come); afterwards the change of the tabs is
    // announced once.
    void close_all_quietly();
    void begin_update() { ++m_update_lock; }
    void end_update();
    bool is_update_held() const { return m_update_lock > 0; }
    void invalidate_header();
    void request_duplicate(DocumentView* view);
    void request_new_tab();
    // "Image", else "Image1", "Image2"…: the first that no tab shows.
    std::wstring make_unique_name() const;
    void close_all_renderings();
    void refresh_filters(PVNLib::FilterStorageBase* storage);
    void stop_background_rendering();
    void restart_background_rendering();
    void refresh_current_preview();
    // The view's preview takes its document's working image size (a tab in the background too).
    void refresh_preview(DocumentView& view);
    // The same for a new working size of the same picture (the reduced or the actual preview, an export's switch
    // between them): a preview that showed the whole picture shows it whole again, at the zoom that fits it.
    void refresh_preview_keeping_fit(DocumentView& view);
    void update_preview_size_notices();
    // The export dialog over the manager, owned by the parent, run modally; its result. The dialog is released
    // and freed afterwards, also when its run fails.
    std::int32_t run_export(ExportManager& manager);
    void get_artboard_ids(std::vector<std::int32_t>& ids) const;
    void show_gamma_notice(bool corrected, std::int32_t direction, double gamma);
    void hide_gamma_notice();
    // The options changed: every view takes them. Run by the application's PVN::OptionsChangedEvent, which
    // the control handles on the user-interface environment from its construction to its release.
    void on_options_changed();
    const Items& get_items() const { return m_items; }
    // The services given at construction, for the dialogs the control's owner opens over its tabs.
    DocumentServices& services() const { return m_services; }
    // The colour inspector window the views share (null once the control is released).
    IColorInspector* get_color_inspector() const { return m_color_inspector.get(); }
    DocumentsHeaderItem* get_current_item() const { return m_current_item; }
    std::wstring get_display_name(const DocumentsHeaderItem& item) const;

    // ---- Tab strip ----
    void layout_header();
    void draw_header();
    void reset_current_icon();
    void start_rename(DocumentsHeaderItem* item);
    void rename_current();
    void commit_rename();
    bool is_renaming() const { return m_renaming_item != nullptr; }
    Controls::Edit& get_rename_edit() const { return *m_rename_edit; }
    Position get_hot_item();
    bool has_hot_item() const;
    void close_hot_item();
    std::wstring get_tooltip_text(const Zelk::NativePoint& point) const;
    const Zelk::Graphics::Rect& get_new_tab_rect() const { return m_new_tab_rect; }
    const Zelk::Graphics::Rect& get_link_rect() const { return m_link_rect; }
    double get_header_height() const { return m_header_height; }
    // The font of the names of tabs bound to an artboard, owned by the caller and kept while the control is;
    // without one such tabs take the control's font in bold.
    void set_artboard_font(Zelk::NativeFont* font);
    Zelk::NativeFont& get_artboard_font() const;
    const Controls::BitmapWrapper& get_header_bitmap() const { return m_header_bitmap; }

    // ---- Control slots ----
    void on_mouse_down(Controls::MouseEvent& event) override;
    void on_mouse_enter(Controls::MouseEvent& event) override;
    void on_mouse_leave(Controls::MouseEvent& event) override;
    void on_mouse_move(Controls::MouseEvent& event) override;
    void on_mouse_up(Controls::MouseEvent& event) override;
    void on_double_click(Controls::MouseEvent& event) override;
    void on_bounds_changed(Controls::ResizeMoveEvent& event) override;
    void refresh() override;
    void on_child_notification(Controls::ChildControl* child, std::int32_t code) override;
    void on_focus_changed(Controls::FocusEvent& event) override;
    bool on_render(Zelk::GraphicsContext& context, const Controls::Region& update_region) override;
    void on_after_render(Zelk::GraphicsContext&, const Controls::Region&) override {}

    // ---- Events ----
    PVNLib::UIEvent on_current_changing;
    PVNLib::UIEvent on_current_changed;
    PVNLib::UIEvent on_resized;
    PVNLib::UIEvent on_render_progress;
    PVNLib::UIEvent on_current_render_state_changed;
    PVNLib::UIEvent on_current_render_failed;
    // Any tab's rendering failed (the arguments name its view): a save or an export waits for tabs other than the
    // current one as well, and ends when one of them fails.
    PVNLib::UIEvent on_render_failed;
    PVNLib::UIEvent on_duplicate_request;
    PVNLib::UIEvent on_new_tab_request;
    PVNLib::UIEvent on_document_closed;
    PVNLib::UIEvent on_document_closing;
    PVNLib::UIEvent on_current_zoom_changed;
    PVNLib::UIEvent on_notice_link;
    PVNLib::UIEvent on_artboard_renamed;
    PVNLib::UIEvent on_context_menu;
    PVNLib::UIEvent on_documents_changed;
    PVNLib::UIEvent on_preset_images_complete;
    PVNLib::UIEvent on_empty_link;

private:
    void set_current_item(DocumentsHeaderItem* item);
    Position find_item(const DocumentView* view);
    void raise_view(PVNLib::UIEvent& event, DocumentView* view, Document* document);
    void raise_notification(PVNLib::UIEvent& event);
    void end_drag();
    void close_locked(const std::function<void()>& close);
    void free_export_form();
    void draw_tab(Zelk::GraphicsContext& context, DocumentsHeaderItem& item);
    void draw_empty_state(Zelk::GraphicsContext& context, Controls::Region& region);
    void update_link_hot(bool hot);
    Zelk::NativeFont& font() const;

    // Relays.
    void on_view_header_change(const DocumentViewEventArgs& arguments);
    void on_document_name_changed(const DocumentNotifyEventArgs& arguments);
    void on_view_progress(const DocumentViewProgressEventArgs& arguments);
    void on_view_state(const DocumentViewProgressEventArgs& arguments);
    void on_view_failed(const DocumentViewEventArgs& arguments);
    void on_view_zoom(const DocumentViewEventArgs& arguments);
    void on_view_link(const Controls::MessageEventArgs& arguments);
    void on_view_context_menu(Controls::ContextMenuEventArgs& arguments);
    void on_view_preset_images(const DocumentViewPresetImagesLoadingCompleteEventArgs& arguments);
    void on_rename_key(const Controls::KeyboardEventArgs& arguments);
    void on_rename_focus(const Controls::FocusEventArgs& arguments);
    bool on_options_changed_event(Zelk::OS::Environment& environment, const OptionsChangedEvent& event);

    Controls::BitmapWrapper m_header_bitmap;
    Items m_items;
    DocumentsHeaderItem* m_current_item = nullptr;
    DocumentsHeaderItem* m_renaming_item = nullptr;
    DocumentsHeaderItem* m_dragged_item = nullptr;
    Zelk::Graphics::Point m_drag_point;
    double m_header_height;
    Zelk::Graphics::Rect m_new_tab_rect;
    Zelk::Graphics::Rect m_link_rect;
    bool m_new_tab_hot = false;
    bool m_link_hot = false;
    std::int32_t m_update_lock = 0;
    Controls::Edit* m_rename_edit = nullptr;
    DocumentServices& m_services;
    DocumentsViewDialogs& m_dialogs;
    std::unique_ptr<IExportForm> m_export_form;
    bool m_header_dirty = true;
    std::unique_ptr<IColorInspector> m_color_inspector;
    std::unique_ptr<INotifyManager> m_notify_manager;
    bool m_options_handler = false;
    Zelk::NativeFont* m_given_artboard_font = nullptr;
    mutable std::unique_ptr<Zelk::NativeFont, void (*)(Zelk::NativeFont*)> m_artboard_font{nullptr, nullptr};
    mutable std::unique_ptr<Zelk::NativeFont, void (*)(Zelk::NativeFont*)> m_own_font{nullptr, nullptr};
};

} // namespace PVN
