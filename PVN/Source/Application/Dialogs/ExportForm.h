// The modal "Export" dialog: one row per pair of tab and export channel that the open tabs can export, a choice
// of one tab or all, ticks, each row's format and options, the file names composed from three typed texts around
// the tab name and the channel suffix, and the target folder. It writes no file: it fills the export manager
// (items, ticks, texts, folder), asks what needs the user's consent (lost alpha, duplicate names, files that
// exist) and ends accepted or cancelled; the export manager writes the queue afterwards. UI thread only.
#pragma once

#include "Application/Documents/Export/ExportForm.h"

#include "Controls/Form.h"

#include "Zelk_Core/Object.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace Controls
{
class Bevel;
class ComboBox;
class ControlNotificationEventArgs;
class Edit;
class KeyboardEventArgs;
class Label;
class LinkLabel;
class Panel;
class PushButton;
class ScrollBox;
class ShowEventArgs;
} // namespace Controls

namespace PVN
{

class Document;
class DocumentsViewControl;
class ExportItemControl;
class ExportManager;
class ServicesHost;

class ExportForm : public Zelk::Object, public Zelk::Features::NonCopyable, public IExportForm
{
public:
    // Lets the user choose a folder starting at the path; true with the chosen folder in it.
    using FolderChooser = std::function<bool(std::wstring& path)>;

    // The manager, the documents view and the services stay the caller's and outlive the dialog; the active
    // document (null for none) is the tab the list starts on.
    ExportForm(Controls::Control* parent, ExportManager& manager, DocumentsViewControl& documents_view,
               ServicesHost& services, const Document* active_document);
    ~ExportForm() override;

    void release() override;
    void dispose() override {}

    // Fills the dialog from the manager and the tabs, runs it modally; true when it ended accepted.
    bool run();
    std::int32_t run_modal() override { return run() ? 1 : 2; }
    // The percent on the rows of the view's document (-1 while its exchange works on a proxy image).
    void update_row_progress(DocumentView* view, std::int32_t percent);
    void update_row_preview(DocumentView* view);
    void update_document_progress(DocumentView* view, std::int32_t percent) override
    {
        update_row_progress(view, percent);
    }
    void update_document_preview(DocumentView* view) override { update_row_preview(view); }

    // The platform's chooser unless replaced.
    void set_folder_chooser(FolderChooser chooser) { m_folder_chooser = std::move(chooser); }

    Controls::Form& get_form() { return *m_form; }
    Controls::ComboBox& get_tab_combo() const { return *m_tab_combo; }
    const std::vector<ExportItemControl*>& get_rows() const { return m_rows; }
    Controls::PushButton& get_all_button() const { return *m_all_button; }
    Controls::PushButton& get_none_button() const { return *m_none_button; }
    Controls::PushButton& get_invert_button() const { return *m_invert_button; }
    Controls::PushButton& get_export_button() const { return *m_export_button; }
    Controls::PushButton& get_tab_name_button() const { return *m_tab_name_button; }
    Controls::Edit& get_prefix_edit() const { return *m_prefix_edit; }
    Controls::Edit& get_separator_edit() const { return *m_separator_edit; }
    Controls::Edit& get_postfix_edit() const { return *m_postfix_edit; }

private:
    void on_key_down(const Controls::KeyboardEventArgs& arguments);
    void on_show(const Controls::ShowEventArgs& arguments);
    void on_bounds_changed(const Controls::ControlNotificationEventArgs& arguments);
    void on_tab_selected(const Controls::ControlNotificationEventArgs& arguments);
    void on_all(const Controls::ControlNotificationEventArgs& arguments);
    void on_none(const Controls::ControlNotificationEventArgs& arguments);
    void on_invert(const Controls::ControlNotificationEventArgs& arguments);
    void on_prefix_changed(const Controls::ControlNotificationEventArgs& arguments);
    void on_separator_changed(const Controls::ControlNotificationEventArgs& arguments);
    void on_postfix_changed(const Controls::ControlNotificationEventArgs& arguments);
    void on_tab_name(const Controls::ControlNotificationEventArgs& arguments);
    void on_channel(const Controls::ControlNotificationEventArgs& arguments);
    void on_cancel(const Controls::ControlNotificationEventArgs& arguments);
    void on_export(const Controls::ControlNotificationEventArgs& arguments);
    void on_help(const Controls::ControlNotificationEventArgs& arguments);
    void on_row_checked(const Controls::ControlNotificationEventArgs& arguments);
    void on_row_warning(const Controls::ControlNotificationEventArgs& arguments);
    void on_row_info(const Controls::ControlNotificationEventArgs& arguments);

    void build();
    void rebuild_rows();
    void release_rows();
    void update_buttons();
    // Checks, folder and the overwrite question; true when the run may end accepted.
    bool confirm_export();
    // The tab's entry in the tab choice: its name, marked when it is the active tab among several.
    std::wstring tab_entry_text(const Document& document) const;
    ExportItemControl& row_of(const Controls::ControlNotificationEventArgs& arguments) const;

    std::unique_ptr<Controls::Form> m_form;
    Controls::Panel* m_main_panel = nullptr;
    Controls::ComboBox* m_tab_combo = nullptr;
    Controls::PushButton* m_all_button = nullptr;
    Controls::PushButton* m_none_button = nullptr;
    Controls::PushButton* m_invert_button = nullptr;
    Controls::Panel* m_list_panel = nullptr;
    Controls::ScrollBox* m_list_box = nullptr;
    Controls::Panel* m_rows_panel = nullptr;
    std::vector<ExportItemControl*> m_rows;
    Controls::Label* m_file_name_label = nullptr;
    Controls::Edit* m_prefix_edit = nullptr;
    Controls::PushButton* m_tab_name_button = nullptr;
    Controls::Edit* m_separator_edit = nullptr;
    Controls::PushButton* m_channel_button = nullptr;
    Controls::Edit* m_postfix_edit = nullptr;
    Controls::Label* m_extension_label = nullptr;
    Controls::PushButton* m_export_button = nullptr;
    Controls::PushButton* m_cancel_button = nullptr;
    Controls::Bevel* m_bevel = nullptr;
    Controls::LinkLabel* m_help_link = nullptr;
    std::vector<Document*> m_tabs;
    Controls::ControlRect m_window_rect{0, 0, 643, 376};
    ExportManager& m_export_manager;
    DocumentsViewControl& m_documents_view;
    ServicesHost& m_services;
    const Document* m_active_document;
    bool m_several_tabs = false;
    FolderChooser m_folder_chooser;
};

} // namespace PVN
