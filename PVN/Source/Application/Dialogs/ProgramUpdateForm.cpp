#include "Application/Dialogs/ProgramUpdateForm.h"

#include "Application/Dialogs/DialogLayout.h"
#include "Application/Services/UrlManager.h"
#include "Application/Services/UserInterfaceHelpers.h"
#include "Application/Startup/BuildInfo.h"
#include "Application/Startup/LocalApplication.h"

#include "Controls/Widgets/Panel.h"
#include "Controls/Widgets/PushButton.h"
#include "Controls/Widgets/ScriptBasedControl.h"

#include "Zelk_Core/Strings.h"

namespace PVN
{

namespace
{

constexpr double WIDTH = 330;
constexpr double HEIGHT = 116;

} // namespace

ProgramUpdateForm::ProgramUpdateForm(Controls::Control* parent)
{
    m_form = DialogLayout::create_form(parent, WIDTH, HEIGHT);
    try
    {
        m_form->set_text(get_product_name());
        Controls::Panel* panel = DialogLayout::create_client_panel(*m_form, WIDTH, HEIGHT);
        m_text = new Controls::ScriptBasedControl(panel);
        m_text->set_bounds({16, 16, 320, 61});
        m_text->set_background_blend(100);
        m_text->message_event.set_handler(Zelk::Events::make_invoke_adapter(this, &ProgramUpdateForm::on_link));
        m_text->set_visible(true);
        DialogLayout::create_separator(panel, WIDTH, 70);
        Controls::PushButton* cancel = DialogLayout::create_button(panel, L"Cancel", {245, 82, 245 + 75, 82 + 24}, 2);
        cancel->click_event.set_handler(Zelk::Events::make_invoke_adapter(this, &ProgramUpdateForm::on_cancel));
        Controls::PushButton* download =
            DialogLayout::create_button(panel, L"Download and Install", {93, 82, 93 + 145, 82 + 24}, 1);
        download->click_event.set_handler(Zelk::Events::make_invoke_adapter(this, &ProgramUpdateForm::on_download));
        m_form->set_default_button(download);
        m_form->m_key_down_event.set_handler(Zelk::Events::make_invoke_adapter(this, &ProgramUpdateForm::on_key));
        DialogLayout::finish_form(*m_form, WIDTH, HEIGHT);
    }
    catch (...)
    {
        m_form->release();
        throw;
    }
}

ProgramUpdateForm::~ProgramUpdateForm()
{
    prepare_destruction();
}

void ProgramUpdateForm::release()
{
    DialogLayout::release_form(m_form.get(), [this] { Zelk::Object::release(); });
}

std::wstring ProgramUpdateForm::make_text(const PVNLib::Version& version)
{
    UrlManager& urls = LocalApplication::get_instance().get_url_manager();
    const std::wstring page = Zelk::Strings::format(urls.get_url(UrlManager::UPDATE_NOTES, true).c_str(),
                                                    version.to_dashed_string().c_str());
    const std::wstring link = Zelk::Strings::format(Controls::ScriptBasedControl::get_format(5),
                                                    urls.get_redirect_url(page).c_str(), page.c_str());
    return Zelk::Strings::format(L"Parvane update %ls is available for download:[\rbr]\r%ls",
                                 version.to_string().c_str(), link.c_str());
}

bool ProgramUpdateForm::run(const PVNLib::Version& version)
{
    m_text->set_script(make_text(version));
    return m_form->show_modal(Controls::SHOW_NORMAL) == 1;
}

void ProgramUpdateForm::on_download(Controls::ControlNotificationEventArgs&)
{
    m_form->set_modal_result(1);
}

void ProgramUpdateForm::on_cancel(Controls::ControlNotificationEventArgs&)
{
    m_form->set_modal_result(2);
}

void ProgramUpdateForm::on_key(Controls::KeyboardEventArgs& arguments)
{
    if (DialogLayout::is_plain_escape(arguments))
        m_form->set_modal_result(2);
}

void ProgramUpdateForm::on_link(Controls::MessageEventArgs& arguments)
{
    open_url(arguments.message, m_form->get_handle(), true);
}

} // namespace PVN
