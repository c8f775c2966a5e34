#include "Application/Dialogs/HDRIImportForm.h"

#include "Application/Dialogs/FileProcessingForm.h"
#include "Application/Services/ApplicationResources.h"
#include "Application/Services/HelpManager.h"
#include "Application/Services/MessageBoxes.h"
#include "Application/Services/ServicesHost.h"

#include "Controls/FileDialogs.h"
#include "Controls/Widgets/Edit.h"
#include "Controls/Widgets/Label.h"
#include "Controls/Widgets/LocalizedEdit.h"
#include "Controls/Widgets/Panel.h"
#include "Controls/Widgets/PushButton.h"

#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Languages.h"
#include "Zelk_Core/Log.h"
#include "Zelk_Core/Strings.h"
#include "Zelk_Graphics/ImageFile.h"
#include "Zelk_IO/File.h"
#include "Zelk_IO/Utils.h"

namespace PVN
{

namespace
{

constexpr std::int32_t HDRI_IMPORT_TOPIC = 14;
const wchar_t* const TITLE = L"HDRI Import";

Controls::Label* add_label(Controls::Panel& panel, const wchar_t* text, double top)
{
    auto* label = new Controls::Label(&panel);
    label->set_text(text);
    label->set_alignment(2);
    label->set_bounds({0, top, 81, top + 14});
    label->set_visible(true);
    return label;
}

} // namespace

HDRIImportForm::HDRIImportForm(Controls::Control* parent, ServicesHost& services, ApplicationResources& resources)
    : ModalForm(parent, 406, 156, TITLE, Controls::FORM_CLOSABLE, Client::panel, DialogLayout::LanguageEdit::off),
      m_parent(parent), m_services(services)
{
    bind_key(this, &HDRIImportForm::on_key);
    m_manager = std::make_unique<ImportManager>(&m_services.get_environment(), resources.get_environment_storage());
    try
    {
        build([this](Controls::Panel& panel) {
            add_label(panel, L"HDRI File", 22);
            Controls::EditOptions options;
            options.single_line = true;
            m_file = new Controls::Edit(&panel, options);
            m_file->set_bounds({87, 18, 311, 39});
            m_file->set_focus_order(1);
            m_file->set_anchors(7);
            m_file->set_max_length(3000);
            m_file->set_visible(true);
            add_button(L"Browse...", {318, 17, 395, 40}, 2, 0, [this] { on_browse(); });
            add_label(panel, L"Display Name", 56);
            m_name = new Controls::LocalizedEdit(&panel, true, options);
            m_name->set_bounds({87, 52, 218, 73});
            m_name->set_localized_text(Zelk::LocalizedString());
            m_name->set_focus_order(3);
            m_name->set_anchors(7);
            m_name->set_max_length(100);
            m_name->set_visible(true);
            add_separator(110);
            m_cancel = add_button(L"Cancel", {321, 122, 396, 146}, 5, 0, [this] { on_cancel(); });
            get_form().set_default_button(add_button(L"Import", {239, 122, 314, 146}, 4, 0, [this] { on_import(); }));
            m_help = new Controls::LinkLabel(&panel, Controls::LINK_UNDERLINE_ON_HOVER);
            m_help->set_text(std::wstring(L"Help: ") + TITLE);
            m_help->set_auto_size(true);
            m_help->set_bounds({16, 128, 17, 142});
            m_help->click_event.set_handler(Zelk::Events::make_invoke_adapter(this, &HDRIImportForm::on_help));
            m_help->set_visible(true);
            m_open_dialog = std::make_unique<Controls::OpenDialog>(&get_form());
            m_open_dialog->set_filter(L"OpenEXR|.exr|PFM|.pfm");
            m_open_dialog->set_filter_index(1);
            m_progress = std::make_unique<FileProcessingForm>(m_parent);
        });
        m_manager->m_on_complete.set_handler(
            Zelk::Events::make_invoke_adapter(this, &HDRIImportForm::on_import_complete));
        m_manager->m_on_progress.set_handler(
            Zelk::Events::make_invoke_adapter(this, &HDRIImportForm::on_import_progress));
        m_manager->m_on_exception.set_handler(
            Zelk::Events::make_invoke_adapter(this, &HDRIImportForm::on_import_exception));
    }
    catch (...)
    {
        m_manager->release();
        throw;
    }
}

HDRIImportForm::~HDRIImportForm() = default;

void HDRIImportForm::release()
{
    Zelk::DeferredException deferred;
    if (m_open_dialog)
        deferred.run([&] { m_open_dialog->release(); });
    if (m_progress)
        deferred.run([&] { m_progress->release(); });
    // A running import is cancelled first: the manager's release waits for the import to end.
    m_manager->abort();
    deferred.run([&] { m_manager->release(); });
    deferred.run([&] { ModalForm::release(); });
    m_source.reset();
    deferred.raise_if_any();
}

bool HDRIImportForm::execute()
{
    get_form().center(false);
    if (show_modal() != RESULT_OK)
        return false;
    return wait_for_import();
}

bool HDRIImportForm::wait_for_import()
{
    const bool completed = m_progress->execute_hdri_import();
    m_manager->abort();
    return completed;
}

std::wstring HDRIImportForm::check_size(std::int64_t width, std::int64_t height)
{
    if (width > MAXIMUM_SIZE || height > MAXIMUM_SIZE)
        return Zelk::Strings::format(L"The HDRI image cannot be larger than %ux%u pixels.", MAXIMUM_SIZE, MAXIMUM_SIZE);
    if (width < MINIMUM_SIZE || height < MINIMUM_SIZE)
        return Zelk::Strings::format(L"The HDRI image cannot be smaller than %ux%u pixels.", MINIMUM_SIZE,
                                     MINIMUM_SIZE);
    return {};
}

void HDRIImportForm::show_message(const std::wstring& message, std::int32_t icon_kind)
{
    show_message_box_titled(get_form().get_handle(), message, TITLE, MESSAGE_BUTTONS_OK, icon_kind, MESSAGE_NO_FLAGS,
                            MESSAGE_DEFAULT_FIRST);
}

void HDRIImportForm::on_key(const Controls::KeyboardEventArgs& arguments)
{
    // Escape closes only while Cancel may.
    if (DialogLayout::is_plain_escape(arguments) && m_cancel->is_enabled())
        close(RESULT_CANCEL);
}

void HDRIImportForm::on_cancel()
{
    close(RESULT_CANCEL);
}

void HDRIImportForm::on_browse()
{
    try
    {
        if (m_open_dialog->run())
            m_file->set_text(m_open_dialog->get_file_name());
    }
    catch (const Zelk::OSCallError& error)
    {
        Zelk::Kernel::handle_caught_exception(error);
    }
}

void HDRIImportForm::on_import()
{
    const std::wstring path = m_file->get_text();
    if (path.empty())
        return show_message(L"Please specify the filename.", MESSAGE_ICON_INFORMATION);
    if (!Zelk::IO::file_exists(path))
        return show_message(L"The specified HDRI file cannot be found.", MESSAGE_ICON_CAUTION);
    // The name for the current language (the edit keeps its own language's entry, also when empty).
    if (m_name->get_localized_text().get_value(Zelk::Languages::get_current_language()).empty())
        return show_message(L"Please specify the display name.", MESSAGE_ICON_INFORMATION);
    std::wstring size_message;
    try
    {
        Zelk::IO::File file(path, Zelk::IO::File::mode_read);
        Zelk::IO::StreamCloser closer(file);
        // The size from the header first: an oversized picture is refused before it is decoded.
        const Zelk::Graphics::BitmapMetadata header(file, Zelk::Graphics::storage_any);
        size_message = check_size(header.get_width(), header.get_height());
        if (size_message.empty())
        {
            auto picture = std::make_unique<Zelk::Graphics::BitmapRGB_F32>(file, 1, Zelk::Graphics::storage_any);
            m_source = std::move(picture);
            // A header that lied is caught on the decoded picture.
            size_message = check_size(m_source->get_width(), m_source->get_height());
        }
        closer.close();
    }
    catch (const Zelk::Exception& error)
    {
        return show_message(error.get_message(), MESSAGE_ICON_CAUTION);
    }
    if (!size_message.empty())
        return show_message(size_message, MESSAGE_ICON_INFORMATION);
    close(RESULT_OK);
    m_manager->start(m_source.get(), m_name->get_localized_text());
}

void HDRIImportForm::on_help(const Controls::ControlNotificationEventArgs&)
{
    m_services.get_help_manager().show_help(&get_form(), HDRI_IMPORT_TOPIC, L"", L"");
}

void HDRIImportForm::on_import_complete(const ImportCompleteEventArgs&)
{
    m_progress->complete();
}

void HDRIImportForm::on_import_progress(const ImportProgressEventArgs& arguments)
{
    m_progress->set_progress(arguments.event.m_done, arguments.event.m_total);
}

void HDRIImportForm::on_import_exception(const ImportExceptionEventArgs& arguments)
{
    m_progress->cancel();
    const Controls::NativeHandle parent = m_parent != nullptr ? m_parent->get_handle() : get_form().get_handle();
    show_message_box_titled(parent, arguments.exception.get_message(), TITLE, MESSAGE_BUTTONS_OK, MESSAGE_ICON_CAUTION,
                            MESSAGE_NO_FLAGS, MESSAGE_DEFAULT_FIRST);
}

} // namespace PVN
