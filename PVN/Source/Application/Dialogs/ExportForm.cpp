#include "Application/Dialogs/ExportForm.h"

#include "Application/Dialogs/DialogLayout.h"
#include "Application/Dialogs/ExportItemControl.h"
#include "Application/Dialogs/ExportNameRules.h"
#include "Application/Dialogs/MessageBoxForm.h"
#include "Application/Dialogs/ModalForm.h"
#include "Application/Dialogs/RenameTabsForm.h"
#include "Application/Documents/Export/ExportManager.h"
#include "Application/Documents/Model/Document.h"
#include "Application/Documents/Rendering/PreviewRenderingStorage.h"
#include "Application/Documents/Views/DocumentView.h"
#include "Application/Documents/Views/DocumentsHeaderItem.h"
#include "Application/Documents/Views/DocumentsViewControl.h"
#include "Application/Services/HelpManager.h"
#include "Application/Services/MessageBoxes.h"
#include "Application/Services/ServicesHost.h"

#include "PVNCommon/Preferences/Preferences.h"
#include "PVNLib/DataExchange/DataExchange.h"
#include "PVNLib/Graph/ComponentManager.h"
#include "PVNLib/Graph/Map.h"
#include "PVNLib/Graph/RootComponent.h"
#include "PVNLib/Rendering/RenderingManager.h"

#include "Controls/FileDialogs.h"
#include "Controls/Lists/ScrollBox.h"
#include "Controls/MessageEvents.h"
#include "Controls/Preview/FilterPreview.h"
#include "Controls/Widgets/Bevel.h"
#include "Controls/Widgets/ComboBox.h"
#include "Controls/Widgets/Edit.h"
#include "Controls/Widgets/Label.h"
#include "Controls/Widgets/Panel.h"
#include "Controls/Widgets/PushButton.h"

#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Log.h"

#include <algorithm>
#include <cmath>

namespace PVN
{

namespace
{

constexpr std::int32_t EXPORT_HELP_TOPIC = 27;
constexpr std::uint32_t ROW_TAB_BASE = 10000;
constexpr std::int32_t CONTINUE = 5;
constexpr std::int32_t OVERWRITE = 6;
constexpr std::int32_t KIND_CONTINUE_CANCEL = 3;
constexpr std::int32_t KIND_OVERWRITE_CANCEL = 4;
constexpr std::uint32_t ALL =
    Controls::ANCHOR_LEFT | Controls::ANCHOR_TOP | Controls::ANCHOR_RIGHT | Controls::ANCHOR_BOTTOM;
constexpr std::uint32_t LEFT_RIGHT_BOTTOM = Controls::ANCHOR_LEFT | Controls::ANCHOR_RIGHT | Controls::ANCHOR_BOTTOM;
constexpr std::uint32_t RIGHT_BOTTOM = Controls::ANCHOR_RIGHT | Controls::ANCHOR_BOTTOM;
constexpr std::uint32_t LEFT_BOTTOM = Controls::ANCHOR_LEFT | Controls::ANCHOR_BOTTOM;

template <class T>
T* placed(T* control, double left, double top, double width, double height, std::uint32_t focus = 0)
{
    control->set_bounds({left, top, left + width, top + height});
    if (focus != 0)
        control->set_focus_order(focus);
    control->set_visible(true);
    return control;
}

// The export channels the document offers under its current channel settings, in its rendering context's order.
PVNLib::ExportRenderingInfo::ChannelList exportable_channels(Document& document)
{
    PVNLib::ExportRenderingInfo::ChannelList list;
    if (PVNLib::RenderingManager* manager = document.get_rendering_manager())
        manager->get_export_channels(document.get_channels_settings(), list);
    // The channels the tab's current channel set offers.
    const auto set = static_cast<std::size_t>(document.get_channels_settings().set);
    const std::uint64_t enabled = set < document.get_channel_sets().size() ? document.get_channel_sets()[set].mask
                                                                           : document.get_export_channels();
    std::erase_if(list, [enabled](const auto& channel) { return (channel.first & enabled) != channel.first; });
    return list;
}

} // namespace

ExportForm::ExportForm(Controls::Control* parent, ExportManager& manager, DocumentsViewControl& documents_view,
                       ServicesHost& services, const Document* active_document)
    : m_export_manager(manager), m_documents_view(documents_view), m_services(services),
      m_active_document(active_document),
      m_folder_chooser([](std::wstring& folder) { return Controls::select_folder(folder); })
{
    m_form = DialogLayout::create_form(parent, 643, 376, Controls::FORM_CLOSABLE | Controls::FORM_RESIZABLE);
    try
    {
        build();
    }
    catch (...)
    {
        m_form->release();
        throw;
    }
}

ExportForm::~ExportForm()
{
    prepare_destruction();
}

void ExportForm::release()
{
    DialogLayout::release_form(m_form.get(), [this] { Zelk::Object::release(); });
}

void ExportForm::build()
{
    Controls::Form& form = *m_form;
    form.set_text(L"Export");
    form.m_key_down_event.set_handler(Zelk::Events::make_invoke_adapter(this, &ExportForm::on_key_down));
    form.m_show_event.set_handler(Zelk::Events::make_invoke_adapter(this, &ExportForm::on_show));
    form.m_bounds_changed_event.set_handler(Zelk::Events::make_invoke_adapter(this, &ExportForm::on_bounds_changed));

    m_main_panel = DialogLayout::create_client_panel(form, 643, 376);
    Controls::Panel* panel = m_main_panel;

    m_tab_combo = placed(new Controls::ComboBox(panel, 1, 0), 10, 10, 200, 20, 1);
    m_tab_combo->change_event.set_handler(Zelk::Events::make_invoke_adapter(this, &ExportForm::on_tab_selected));
    const auto top_button = [&](const wchar_t* text, double left, std::uint32_t focus,
                                void (ExportForm::*handler)(const Controls::ControlNotificationEventArgs&)) {
        auto* button = placed(new Controls::PushButton(panel, false), left, 10, 46, 20, focus);
        button->set_text(text);
        button->click_event.set_handler(Zelk::Events::make_invoke_adapter(this, handler));
        return button;
    };
    m_all_button = top_button(L"All", 218, 2, &ExportForm::on_all);
    m_none_button = top_button(L"None", 265, 3, &ExportForm::on_none);
    m_invert_button = top_button(L"Invert", 312, 4, &ExportForm::on_invert);

    m_list_panel = placed(new Controls::Panel(panel, 3), 10, 40, 623, 241);
    m_list_panel->set_anchors(ALL);
    m_list_box = new Controls::ScrollBox(m_list_panel, true, false);
    const Controls::ControlRect inside = m_list_panel->get_client_bounds();
    m_list_box->set_bounds({0, 0, inside.width(), inside.height()});
    m_list_box->set_anchors(ALL);
    m_list_box->set_scroll_step({1, 27});
    m_list_box->set_visible(true);
    m_rows_panel = new Controls::Panel(m_list_box, 0);
    m_rows_panel->set_bounds({0, 0, inside.width(), inside.height()});
    m_rows_panel->set_anchors(Controls::ANCHOR_LEFT | Controls::ANCHOR_TOP | Controls::ANCHOR_RIGHT);
    m_rows_panel->set_background_color(0);
    m_rows_panel->set_visible(true);
    m_list_box->set_panel(m_rows_panel);

    m_file_name_label = placed(new Controls::Label(panel), 10, 297, 1, 14);
    m_file_name_label->set_auto_size(true);
    m_file_name_label->set_text(L"Filename =");
    m_file_name_label->set_anchors(LEFT_BOTTOM);
    const auto edit = [&](double left, std::uint32_t focus, std::uint32_t anchors,
                          void (ExportForm::*handler)(const Controls::ControlNotificationEventArgs&)) {
        auto* field = placed(new Controls::Edit(panel), left, 294, 55, 20, focus);
        // The name rule keeps a prefix's trailing and a postfix's leading spaces: the field hands the text as typed.
        field->set_trim_spaces(false);
        field->set_max_length(30);
        field->set_anchors(anchors);
        field->change_event.set_handler(Zelk::Events::make_invoke_adapter(this, handler));
        return field;
    };
    const auto name_button = [&](const wchar_t* text, double left, std::uint32_t focus,
                                 void (ExportForm::*handler)(const Controls::ControlNotificationEventArgs&)) {
        auto* button = placed(new Controls::PushButton(panel, false), left, 293, 89, 22, focus);
        button->set_text(text);
        button->set_anchors(RIGHT_BOTTOM);
        button->click_event.set_handler(Zelk::Events::make_invoke_adapter(this, handler));
        return button;
    };
    m_prefix_edit = edit(75, 5, LEFT_RIGHT_BOTTOM, &ExportForm::on_prefix_changed);
    m_tab_name_button = name_button(L"Tab Name...", 133, 6, &ExportForm::on_tab_name);
    m_separator_edit = edit(225, 7, RIGHT_BOTTOM, &ExportForm::on_separator_changed);
    m_channel_button = name_button(L"Channel...", 283, 8, &ExportForm::on_channel);
    m_postfix_edit = edit(375, 9, RIGHT_BOTTOM, &ExportForm::on_postfix_changed);
    m_extension_label = placed(new Controls::Label(panel), 433, 297, 1, 14);
    m_extension_label->set_auto_size(true);
    m_extension_label->set_text(L". ext");
    m_extension_label->set_anchors(RIGHT_BOTTOM);

    m_bevel = placed(new Controls::Bevel(panel, 1), 0, 327, 643, 2);
    m_bevel->set_anchors(LEFT_RIGHT_BOTTOM);
    m_cancel_button = placed(new Controls::PushButton(panel, false), 558, 341, 75, 24, 10);
    m_cancel_button->set_text(L"Cancel");
    m_cancel_button->set_anchors(RIGHT_BOTTOM);
    m_cancel_button->click_event.set_handler(Zelk::Events::make_invoke_adapter(this, &ExportForm::on_cancel));
    m_export_button = placed(new Controls::PushButton(panel, false), 476, 341, 75, 24, 11);
    m_export_button->set_text(L"Export...");
    m_export_button->set_anchors(RIGHT_BOTTOM);
    m_export_button->click_event.set_handler(Zelk::Events::make_invoke_adapter(this, &ExportForm::on_export));
    m_help_link = placed(new Controls::LinkLabel(panel, 0), 10, 347, 1, 14);
    m_help_link->set_auto_size(true);
    m_help_link->set_text(L"Help: Export");
    m_help_link->set_anchors(LEFT_BOTTOM);
    m_help_link->click_event.set_handler(Zelk::Events::make_invoke_adapter(this, &ExportForm::on_help));
    form.set_default_button(m_export_button);
    form.set_client_rect({0, 0, 643, 376});
    form.set_size_limits(643, 240, 0, 0);
    form.center(true);
}

bool ExportForm::run()
{
    m_prefix_edit->set_text(m_export_manager.get_prefix());
    m_separator_edit->set_text(m_export_manager.get_separator());
    m_postfix_edit->set_text(m_export_manager.get_suffix());

    release_rows();
    m_export_manager.clear_items();
    m_tab_combo->clear();
    m_tabs.clear();
    std::vector<Document*> ready;
    for (const auto& item : m_documents_view.get_items())
        if (item->view->get_document()->is_render_ready())
            ready.push_back(item->view->get_document());
    m_several_tabs = ready.size() > 1;
    if (m_several_tabs)
        m_tab_combo->add_item(L"All tabs");
    std::int32_t selected = 0;
    const Document* active = m_active_document;
    for (Document* document : ready)
    {
        m_tabs.push_back(document);
        const bool current = document == active;
        if (current)
            selected = m_tab_combo->get_count();
        m_tab_combo->add_item(tab_entry_text(*document));
        for (const auto& [mask, info] : exportable_channels(*document))
        {
            auto item = std::make_unique<ExportItem>(document, mask, info);
            item->set_channel_suffix(info.Suffix);
            m_export_manager.get_items().push_back(std::move(item));
        }
    }
    // The selection's change builds the rows.
    m_tab_combo->set_selected_index(selected);
    m_export_manager.apply_prefix();
    m_export_manager.apply_suffix();
    m_export_manager.apply_separator();
    update_buttons();

    const PVNCommon::Preferences& preferences = m_services.get_preferences();
    const auto& stored = preferences.get_export_window_rectangle();
    if (stored.right - stored.left != 0 || stored.bottom - stored.top != 0)
    {
        // The frame's corner with the client size, moved onto a display that is there now.
        m_form->set_placement({stored.left, stored.top, stored.right, stored.bottom});
    }
    else
        m_form->center(true);

    std::int32_t result = 0;
    try
    {
        result = m_form->show_modal(Controls::SHOW_NORMAL);
    }
    catch (...)
    {
        release_rows();
        m_tabs.clear();
        throw;
    }
    release_rows();
    m_tabs.clear();
    return result == ModalForm::RESULT_OK;
}

void ExportForm::release_rows()
{
    Zelk::DeferredException deferred;
    for (ExportItemControl* row : m_rows)
    {
        if (ExportItem* item = row->get_item())
            item->set_listed(false);
        deferred.run([&] { row->release(); });
        delete row;
    }
    m_rows.clear();
    deferred.raise_if_any();
}

void ExportForm::rebuild_rows()
{
    const double width = m_rows_panel->get_client_bounds().width();
    m_list_box->begin_update();
    try
    {
        release_rows();
        const std::int32_t entry = m_tab_combo->get_selected_index();
        const Document* shown = nullptr;
        if (m_several_tabs && entry > 0 && static_cast<std::size_t>(entry) <= m_tabs.size())
            shown = m_tabs[static_cast<std::size_t>(entry - 1)];
        else if (!m_several_tabs && entry >= 0 && static_cast<std::size_t>(entry) < m_tabs.size())
            shown = m_tabs[static_cast<std::size_t>(entry)];
        const bool all = m_several_tabs && entry == 0;
        for (const auto& item : m_export_manager.get_items())
        {
            Document* document = item->get_document();
            if (!all && document != shown)
                continue;
            item->set_listed(true);
            PVNLib::DataExchange* exchange = document->get_data_exchange();
            std::int32_t percent = 0;
            if (exchange != nullptr && !exchange->is_proxy_mode() && document->get_preview_storage() != nullptr)
                percent =
                    static_cast<std::int32_t>(std::trunc(document->get_preview_storage()->get_progress().first * 100));
            // The tab's filter ends in its root component (the cast error otherwise).
            PVNLib::RenderingManager* manager = document->get_rendering_manager();
            const PVNLib::RootComponent* root =
                manager != nullptr
                    ? Zelk::checked_cast<PVNLib::RootComponent>(&manager->get_component_manager().get_root_map())
                    : nullptr;
            const std::size_t position = m_rows.size();
            auto* row = new ExportItemControl(m_rows_panel, ROW_TAB_BASE + 4 * static_cast<std::uint32_t>(position),
                                              item.get());
            m_rows.push_back(row);
            const double top = ExportItemControl::ROW_HEIGHT * static_cast<double>(position);
            row->layout({0, top, width, top + ExportItemControl::ROW_HEIGHT});
            row->m_check_changed.set_handler(Zelk::Events::make_invoke_adapter(this, &ExportForm::on_row_checked));
            row->m_info_requested.set_handler(Zelk::Events::make_invoke_adapter(this, &ExportForm::on_row_info));
            row->m_warning_clicked.set_handler(Zelk::Events::make_invoke_adapter(this, &ExportForm::on_row_warning));
            std::int32_t full_width = 0, full_height = 0, preview_width = 0, preview_height = 0;
            if (exchange != nullptr)
            {
                exchange->get_image_size(full_width, full_height);
                exchange->get_working_image_size(preview_width, preview_height);
            }
            row->set_image_sizes(full_width, full_height, preview_width, preview_height);
            if (DocumentView* view = m_documents_view.find_view(document))
                if (view->get_preview() != nullptr)
                    row->update_thumbnail(*view->get_preview());
            row->set_progress(percent);
            row->set_info_visible(manager != nullptr && manager->is_constant_channel(document->get_channels_settings(),
                                                                                     item->get_channel(), root));
            row->set_anchors(Controls::ANCHOR_LEFT | Controls::ANCHOR_TOP | Controls::ANCHOR_RIGHT);
            row->set_visible(true);
        }
        m_rows_panel->set_bounds({0, 0, width,
                                  std::max(ExportItemControl::ROW_HEIGHT * static_cast<double>(m_rows.size()),
                                           m_list_box->get_client_rect().height())});
    }
    catch (...)
    {
        m_list_box->end_update();
        throw;
    }
    m_list_box->end_update();
    update_buttons();
}

void ExportForm::update_buttons()
{
    bool any_ticked = false;
    bool any_unticked = false;
    for (const ExportItemControl* row : m_rows)
        (row->is_checked() ? any_ticked : any_unticked) = true;
    m_all_button->set_enabled(any_unticked);
    m_none_button->set_enabled(any_ticked);
    m_export_button->set_enabled(any_ticked);
}

ExportItemControl& ExportForm::row_of(const Controls::ControlNotificationEventArgs& arguments) const
{
    auto* row = dynamic_cast<ExportItemControl*>(arguments.sender);
    if (row == nullptr)
        Zelk::raise_type_cast_error(arguments.sender, "PVN::ExportItemControl");
    return *row;
}

void ExportForm::on_key_down(const Controls::KeyboardEventArgs& arguments)
{
    if (DialogLayout::is_plain_escape(arguments))
        m_form->set_modal_result(ModalForm::RESULT_CANCEL);
}

void ExportForm::on_show(const Controls::ShowEventArgs& arguments)
{
    if (arguments.shown)
        return;
    PVNCommon::Preferences& preferences = m_services.get_preferences();
    preferences.begin_update();
    try
    {
        preferences.set_export_window_rectangle(
            {m_window_rect.left, m_window_rect.top, m_window_rect.right, m_window_rect.bottom});
    }
    catch (...)
    {
        preferences.end_update();
        throw;
    }
    preferences.end_update();
}

void ExportForm::on_bounds_changed(const Controls::ControlNotificationEventArgs&)
{
    if (m_form->is_minimized())
        return;
    const Controls::ControlRect bounds = m_form->get_bounds();
    const Controls::ControlRect client = m_form->get_client_bounds();
    m_window_rect = {bounds.left, bounds.top, bounds.left + client.width(), bounds.top + client.height()};
}

void ExportForm::on_tab_selected(const Controls::ControlNotificationEventArgs&)
{
    rebuild_rows();
}

void ExportForm::on_all(const Controls::ControlNotificationEventArgs&)
{
    for (ExportItemControl* row : m_rows)
        if (!row->is_checked())
        {
            row->set_checked(true);
            row->get_item()->set_checked(true);
        }
    // Its own two buttons follow the action; Export follows the rows.
    update_buttons();
    m_all_button->set_enabled(false);
    m_none_button->set_enabled(true);
}

void ExportForm::on_none(const Controls::ControlNotificationEventArgs&)
{
    for (ExportItemControl* row : m_rows)
        if (row->is_checked())
        {
            row->set_checked(false);
            row->get_item()->set_checked(false);
        }
    update_buttons();
    m_all_button->set_enabled(true);
    m_none_button->set_enabled(false);
}

void ExportForm::on_invert(const Controls::ControlNotificationEventArgs&)
{
    for (ExportItemControl* row : m_rows)
    {
        const bool checked = !row->is_checked();
        row->set_checked(checked);
        row->get_item()->set_checked(checked);
    }
    update_buttons();
}

void ExportForm::on_prefix_changed(const Controls::ControlNotificationEventArgs&)
{
    m_export_manager.set_prefix(clean_export_name_part(m_prefix_edit->get_text(), ExportNamePart::prefix));
}

void ExportForm::on_separator_changed(const Controls::ControlNotificationEventArgs&)
{
    m_export_manager.set_separator(clean_export_name_part(m_separator_edit->get_text(), ExportNamePart::separator));
}

void ExportForm::on_postfix_changed(const Controls::ControlNotificationEventArgs&)
{
    m_export_manager.set_suffix(clean_export_name_part(m_postfix_edit->get_text(), ExportNamePart::postfix));
}

void ExportForm::on_tab_name(const Controls::ControlNotificationEventArgs&)
{
    RenameTabsForm rename(m_form.get(), m_services, m_documents_view.services());
    Zelk::ReleaseGuard guard(rename);
    const bool renamed = rename.run(m_documents_view);
    guard.release();
    if (!renamed)
        return;
    for (ExportItemControl* row : m_rows)
        row->invalidate_file_name();
}

std::wstring ExportForm::tab_entry_text(const Document& document) const
{
    const bool current = &document == m_active_document;
    return document.get_display_name() + (current && m_several_tabs ? L" (current)" : L"");
}

void ExportForm::on_channel(const Controls::ControlNotificationEventArgs&)
{
    show_message_box(m_form->get_handle(),
                     L"Sorry, this is not implemented yet. The ability to customize filename suffixes for channels "
                     L"will be added in future releases of Parvane.",
                     MESSAGE_BUTTONS_OK, MESSAGE_ICON_INFORMATION, MESSAGE_NO_FLAGS, MESSAGE_DEFAULT_FIRST);
}

void ExportForm::on_cancel(const Controls::ControlNotificationEventArgs&)
{
    m_form->set_modal_result(ModalForm::RESULT_CANCEL);
}

bool ExportForm::confirm_export()
{
    m_export_manager.build_queue();
    if (m_export_manager.loses_alpha() &&
        run_message_box_form(m_form.get(),
                             L"Some of the export items contain alpha channel data that will be lost during saving. "
                             L"Continue?",
                             KIND_CONTINUE_CANCEL) != CONTINUE)
        return false;
    if (m_export_manager.has_duplicate_file_names() &&
        run_message_box_form(m_form.get(),
                             L"Some of the export items have duplicate file names. Their files may be overwritten "
                             L"during export. Continue?",
                             KIND_CONTINUE_CANCEL) != CONTINUE)
        return false;
    std::wstring folder = m_export_manager.get_folder();
    // A failed system call from the folder chooser on (the chooser, the preference, making the folder, the
    // existing-file test) is reported and the dialog stays open; other errors go on to the handler's caller.
    try
    {
        if (!m_folder_chooser || !m_folder_chooser(folder))
            return false;
        PVNCommon::Preferences& preferences = m_services.get_preferences();
        preferences.begin_update();
        preferences.set_export_directory(folder);
        preferences.end_update();
        m_export_manager.set_folder(folder);
        // Every name is checked against the folder before anything is written.
        for (const ExportItem* item : m_export_manager.get_queue())
            m_export_manager.get_file_path(*item);
        if (!m_export_manager.has_existing_files())
            return true;
    }
    catch (const Zelk::Helpers::CallErrorBase& error)
    {
        Zelk::Kernel::handle_caught_exception(error);
        return false;
    }
    return run_message_box_form(m_form.get(), L"Some of the files already exist at this location. Overwrite them?",
                                KIND_OVERWRITE_CANCEL) == OVERWRITE;
}

void ExportForm::on_export(const Controls::ControlNotificationEventArgs&)
{
    // An accepted queue keeps its documents marked for the export run that follows; a refused one frees them.
    bool accepted = false;
    try
    {
        accepted = confirm_export();
    }
    catch (...)
    {
        m_export_manager.end_run();
        throw;
    }
    if (accepted)
        m_form->set_modal_result(ModalForm::RESULT_OK);
    else
        m_export_manager.end_run();
}

void ExportForm::on_help(const Controls::ControlNotificationEventArgs&)
{
    m_services.get_help_manager().show_help(m_form.get(), EXPORT_HELP_TOPIC, L"", L"");
}

void ExportForm::on_row_checked(const Controls::ControlNotificationEventArgs& arguments)
{
    ExportItemControl& row = row_of(arguments);
    row.get_item()->set_checked(row.is_checked());
    update_buttons();
}

void ExportForm::on_row_warning(const Controls::ControlNotificationEventArgs& arguments)
{
    const ExportItem& item = *row_of(arguments).get_item();
    const std::wstring& title = item.get_channel_info().DisplayName;
    if (item.loses_alpha())
        show_message_box_titled(m_form->get_handle(),
                                L"This image contains alpha channel data, but the selected file format doesn't "
                                L"support it. Choose a format that supports alpha channel, such as PNG.",
                                title, MESSAGE_BUTTONS_OK, MESSAGE_ICON_CAUTION, MESSAGE_NO_FLAGS,
                                MESSAGE_DEFAULT_FIRST);
    else if (item.loses_hdr())
        show_message_box_titled(m_form->get_handle(),
                                L"The selected file format doesn't support HDR colors. If the image contains HDR "
                                L"colors, choose a HDR-supporting file format, such as OpenEXR.",
                                title, MESSAGE_BUTTONS_OK, MESSAGE_ICON_CAUTION, MESSAGE_NO_FLAGS,
                                MESSAGE_DEFAULT_FIRST);
}

void ExportForm::on_row_info(const Controls::ControlNotificationEventArgs& arguments)
{
    const ExportItem& item = *row_of(arguments).get_item();
    const Document& document = *item.get_document();
    PVNLib::RenderingManager* manager = document.get_rendering_manager();
    if (manager == nullptr)
        return;
    const PVNLib::RootComponent* root =
        Zelk::checked_cast<PVNLib::RootComponent>(&manager->get_component_manager().get_root_map());
    const std::wstring text = manager->get_solid_color_text(document.get_channels_settings(), item.get_channel(), root);
    if (!text.empty())
        show_message_box_titled(m_form->get_handle(), text, item.get_channel_info().DisplayName, MESSAGE_BUTTONS_OK,
                                MESSAGE_ICON_INFORMATION, MESSAGE_NO_FLAGS, MESSAGE_DEFAULT_FIRST);
}

void ExportForm::update_row_progress(DocumentView* view, std::int32_t percent)
{
    if (view == nullptr)
        return;
    const Document* document = view->get_document();
    PVNLib::DataExchange* exchange = document->get_data_exchange();
    const std::int32_t shown = exchange != nullptr && exchange->is_proxy_mode() ? -1 : percent;
    for (ExportItemControl* row : m_rows)
        if (row->get_item()->get_document() == document)
            row->set_progress(shown);
}

void ExportForm::update_row_preview(DocumentView* view)
{
    if (view == nullptr || view->get_preview() == nullptr)
        return;
    for (ExportItemControl* row : m_rows)
        if (row->get_item()->get_document() == view->get_document())
            row->update_thumbnail(*view->get_preview());
}

} // namespace PVN
