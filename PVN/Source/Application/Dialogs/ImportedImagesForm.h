// The modal "Imported Images" window of the open project: every project image with its thumbnail, name, pixel
// size, file size and a usage note (a tooltip names the users), Import, Rename and Delete, reordering by drag
// and drop, a context menu and a status line. Every change goes straight into the project; an image in use is
// never deleted. The window is disabled while an import runs. UI thread only.
#pragma once

#include "Application/Documents/Model/ProjectImportManager.h"
#include "Application/Documents/Model/XProject.h"

#include "Controls/Form.h"

#include "Zelk_Core/Object.h"

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace Controls
{
class ContextMenuEventArgs;
class ControlNotificationEventArgs;
class DragOverQueryEventArgs;
class DragStartQueryEventArgs;
class DrawItemEventArgs;
class DropEventArgs;
class Edit;
class FocusEventArgs;
class KeyboardEventArgs;
class Label;
class LinkLabel;
class ListBox;
class Panel;
class PushButton;
class ShowEventArgs;
} // namespace Controls

namespace PVN
{

class ProjectImage;
class ServicesHost;

class ImportedImagesForm : public Zelk::Object, public Zelk::Features::NonCopyable
{
public:
    // The picture files the user chose to import; false when the choice was cancelled.
    using FileChooser = std::function<bool(Controls::Control* owner, std::vector<std::wstring>& paths)>;

    struct ImageItem
    {
        // Where its usage note was last drawn, in list coordinates.
        Controls::ControlRect usage_rect;
        ProjectImage* image = nullptr;
    };

    // The services (preferences, filter library, help, drag cursors) and the project stay the caller's and outlive
    // the window.
    ImportedImagesForm(Controls::Control* parent, ServicesHost& services, XProject* project);
    ~ImportedImagesForm() override;

    void release() override;
    void dispose() override {}

    // Fills the list and runs modally; true when Close ended it.
    bool execute();

    // The platform's open dialog unless replaced.
    void set_file_chooser(FileChooser chooser) { m_file_chooser = std::move(chooser); }
    Controls::Form& get_form() { return *m_form; }
    Controls::ListBox& get_list_box() const { return *m_list_box; }
    Controls::Label& get_status_label() const { return *m_status_label; }
    Controls::PushButton& get_delete_button() const { return *m_delete_button; }
    Controls::PushButton& get_rename_button() const { return *m_rename_button; }
    Controls::PushButton& get_import_button() const { return *m_import_button; }
    Controls::PushButton& get_close_button() const { return *m_close_button; }
    Controls::Edit& get_rename_edit() const { return *m_rename_edit; }
    ProjectImportManager& get_import_manager() { return *m_import_manager; }
    std::wstring get_usage_tooltip(const Zelk::NativePoint& point) const;

    void delete_selected_images();
    void rename_selected_image();
    void import_images();
    void update_state();
    // The same as the handlers of the Delete, Rename and Import buttons and of the list's selection change.
    void delete_selected_images(const Controls::ControlNotificationEventArgs& arguments);
    void rename_selected_image(const Controls::ControlNotificationEventArgs& arguments);
    void import_images(const Controls::ControlNotificationEventArgs& arguments);
    void update_state(const Controls::ControlNotificationEventArgs& arguments);

private:
    void build();
    void fill_list();
    void add_list_item(ProjectImage* image);
    std::vector<ProjectImage*> selected_images() const;
    bool is_in_use(const ProjectImage& image) const;
    const std::vector<std::wstring>& users(const std::map<std::wstring, std::vector<std::wstring>>& map,
                                           const ProjectImage& image) const;
    void commit_rename();
    void end_rename();

    void on_key(const Controls::KeyboardEventArgs& arguments);
    void on_show(const Controls::ShowEventArgs& arguments);
    void on_bounds_changed(const Controls::ControlNotificationEventArgs& arguments);
    void on_import_complete(const ProjectImportManager::ImportImagesCompleteEventArgs& arguments);
    void on_close(const Controls::ControlNotificationEventArgs& arguments);
    void on_help(const Controls::ControlNotificationEventArgs& arguments);
    void on_draw_item(const Controls::DrawItemEventArgs& arguments);
    void on_context_menu(Controls::ContextMenuEventArgs& arguments);
    void on_drag_start(Controls::DragStartQueryEventArgs& arguments);
    void on_drag_over(Controls::DragOverQueryEventArgs& arguments);
    void on_drop(const Controls::DropEventArgs& arguments);
    void on_edit_key(const Controls::KeyboardEventArgs& arguments);
    void on_edit_focus(const Controls::FocusEventArgs& arguments);

    std::unique_ptr<Controls::Form> m_form;
    Controls::Panel* m_base_panel = nullptr;
    Controls::Label* m_status_label = nullptr;
    Controls::PushButton* m_import_button = nullptr;
    Controls::PushButton* m_rename_button = nullptr;
    Controls::PushButton* m_delete_button = nullptr;
    Controls::Panel* m_list_panel = nullptr;
    Controls::ListBox* m_list_box = nullptr;
    Controls::PushButton* m_close_button = nullptr;
    Controls::LinkLabel* m_help_link = nullptr;
    Controls::Edit* m_rename_edit = nullptr;
    Controls::ControlRect m_window_rect{0, 0, 599, 348};
    std::unique_ptr<ProjectImportManager> m_import_manager;
    ServicesHost& m_services;
    XProject* m_project;
    // Stable addresses: the list's items point at them.
    std::deque<ImageItem> m_items;
    std::map<std::wstring, std::vector<std::wstring>> m_preset_users;
    XProject::ImageUsers m_control_users;
    bool m_handling_edit_key = false;
    FileChooser m_file_chooser;
};

} // namespace PVN
