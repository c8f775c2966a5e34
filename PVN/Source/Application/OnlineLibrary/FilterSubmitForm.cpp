#include "Application/OnlineLibrary/FilterSubmitForm.h"

#include "Application/Dialogs/DialogLayout.h"
#include "Application/OnlineLibrary/AboutPage.h"
#include "Application/OnlineLibrary/CheckPage.h"
#include "Application/OnlineLibrary/FinishPage.h"
#include "Application/OnlineLibrary/LicensePage.h"
#include "Application/OnlineLibrary/LoginPage.h"
#include "Application/OnlineLibrary/NewFilterPage.h"
#include "Application/OnlineLibrary/NewUpdatePage.h"
#include "Application/OnlineLibrary/ProtectedStorage.h"
#include "Application/OnlineLibrary/ReadyPage.h"
#include "Application/OnlineLibrary/RenderPage.h"
#include "Application/OnlineLibrary/UpdateFilterPage.h"
#include "Application/OnlineLibrary/WelcomePage.h"
#include "Application/OnlineLibrary/WizardPages.h"
#include "Application/Services/HelpManager.h"
#include "Application/Services/MessageBoxes.h"
#include "Application/Services/UserInterfaceHelpers.h"
#include "Application/Services/ApplicationResources.h"
#include "Application/Services/ServicesHost.h"

#include "Controls/Form.h"
#include "Controls/ModalResult.h"
#include "Controls/Widgets/Bevel.h"
#include "Controls/Widgets/Label.h"
#include "Controls/Widgets/Panel.h"
#include "Controls/Widgets/PushButton.h"

#include "PVNLib/Filters/FilterInfo.h"

#include "Zelk_Core/Exception.h"

namespace PVN
{

namespace
{

constexpr std::int32_t HELP_TOPIC_SUBMIT_WIZARD = 12;

} // namespace

FilterSubmitForm::FilterSubmitForm(Controls::Control* parent, ServicesHost& services, ApplicationResources& resources,
                                   const PVNLib::FilterInfo& filter, std::int32_t filter_type,
                                   const std::vector<std::int32_t>* problems)
    : m_services(services), m_resources(resources), m_filter_type(filter_type), m_problems(problems)
{
    m_form = DialogLayout::create_form(parent, CLIENT_WIDTH, CLIENT_HEIGHT, Controls::FORM_CLOSABLE,
                                       DialogLayout::LanguageEdit::off);
    try
    {
        m_form->set_text(L"Submit Wizard");
        m_form->m_key_down_event.set_handler(Zelk::Events::make_invoke_adapter(this, &FilterSubmitForm::on_key_down));
        m_form->m_show_event.set_handler(Zelk::Events::make_invoke_adapter(this, &FilterSubmitForm::on_show));
        m_form->m_close_query_event.set_handler(
            Zelk::Events::make_invoke_adapter(this, &FilterSubmitForm::on_close_query));
        m_page_area = DialogLayout::create_client_panel(*m_form, CLIENT_WIDTH, CLIENT_HEIGHT);
        m_filter_info = PVNLib::clone_filter_info(filter);
        build_pages();
        for (const auto& page : m_pages)
            page->create();
        for (const auto& page : m_pages)
            page->get_panel().set_visible(false);

        m_bevel = new Controls::Bevel(m_page_area, 1);
        m_bevel->set_bounds({0, 272, CLIENT_WIDTH, 274});
        m_bevel->set_visible(true);
        m_cancel_button = DialogLayout::create_button(m_page_area, L"Cancel", {454, 284, 529, 308}, 0);
        m_next_button = DialogLayout::create_button(m_page_area, L"", {360, 284, 435, 308}, 0);
        m_back_button = DialogLayout::create_button(m_page_area, L"< Back", {282, 284, 357, 308}, 0);
        set_finish_mode(false);
        m_cancel_button->click_event.set_handler(
            Zelk::Events::make_invoke_adapter(this, &FilterSubmitForm::on_cancel_click));
        m_next_button->click_event.set_handler(
            Zelk::Events::make_invoke_adapter(this, &FilterSubmitForm::on_next_click));
        m_back_button->click_event.set_handler(
            Zelk::Events::make_invoke_adapter(this, &FilterSubmitForm::on_back_click));
        // The pages' controls took the lower indexes: the buttons come last.
        m_back_button->set_focus_order(next_tab_index());
        m_next_button->set_focus_order(next_tab_index());
        m_cancel_button->set_focus_order(next_tab_index());

        m_help_link = new Controls::LinkLabel(m_page_area, Controls::LINK_UNDERLINE_ON_HOVER);
        m_help_link->set_bounds({21, 290, 21 + 150, 304});
        m_help_link->set_auto_size(true);
        m_help_link->set_text(L"Help: Submit Wizard");
        m_help_link->click_event.set_handler(Zelk::Events::make_invoke_adapter(this, &FilterSubmitForm::on_help_click));
        m_help_link->set_visible(true);

        m_form->set_default_button(m_next_button);
        DialogLayout::finish_form(*m_form, CLIENT_WIDTH, CLIENT_HEIGHT);
    }
    catch (...)
    {
        for (const auto& page : m_pages)
            if (page->get_release_count() == 0)
                page->release();
        m_pages.clear();
        m_form->release();
        throw;
    }
}

template <class Page>
Page* FilterSubmitForm::add_page()
{
    auto page = std::make_unique<Page>(*this);
    Page* pointer = page.get();
    m_pages.push_back(std::move(page));
    return pointer;
}

void FilterSubmitForm::build_pages()
{
    m_welcome_page = add_page<WelcomePage>();
    m_check_page = add_page<CheckPage>();
    m_license_page = add_page<LicensePage>();
    m_login_page = add_page<LoginPage>();
    m_new_update_page = add_page<NewUpdatePage>();
    m_new_filter_page = add_page<NewFilterPage>();
    m_update_filter_page = add_page<UpdateFilterPage>();
    m_about_page = add_page<AboutPage>();
    m_render_page = add_page<RenderPage>();
    m_ready_page = add_page<ReadyPage>();
    m_finish_page = add_page<FinishPage>();
}

FilterSubmitForm::~FilterSubmitForm()
{
    prepare_destruction();
}

void FilterSubmitForm::release()
{
    Zelk::DeferredException deferred;
    deferred.run([&] { m_filter_info.reset(); });
    deferred.run([&] {
        if (m_protected_storage)
            m_protected_storage->release();
        m_protected_storage.reset();
    });
    for (const auto& page : m_pages)
        deferred.run([&] {
            if (page->get_release_count() == 0)
                page->release();
        });
    m_pages.clear();
    m_current_page = nullptr;
    deferred.run([&] { m_form->release(); });
    Zelk::Object::release();
    deferred.raise_if_any();
}

void FilterSubmitForm::dispose()
{
    if (m_protected_storage && m_protected_storage->get_release_count() == 0)
        m_protected_storage->release();
    m_protected_storage.reset();
}

bool FilterSubmitForm::execute()
{
    if (m_protected_storage && m_protected_storage->get_release_count() == 0)
        m_protected_storage->release();
    m_protected_storage = std::make_unique<ProtectedStorage>(m_services.get_user_data_path(std::wstring()));
    return m_form->show_modal(Controls::SHOW_NORMAL) == Controls::MODAL_RESULT_OK;
}

void FilterSubmitForm::go_to_page(WizardPage* page)
{
    for (const auto& each : m_pages)
        each->get_panel().set_visible(false);
    m_current_page = page;
    page->get_panel().set_visible(true);
    page->get_panel().invalidate();
    m_back_button->set_enabled(true);
    m_next_button->set_enabled(true);
    m_cancel_button->set_enabled(true);
    set_finish_mode(false);
    page->activate();
    // A page that passed the wizard on to another has been told by that one.
    if (m_current_page == page)
        say(L"submit wizard page: " + page->get_title());
}

void FilterSubmitForm::set_finish_mode(bool on)
{
    m_next_button->set_text(on ? L"Finish" : L"Next >");
    m_finish_mode = on;
}

PVNLib::FilterInfo& FilterSubmitForm::get_filter_info() const
{
    if (!m_filter_info)
        throw Zelk::StateError(L"Could not get filter info.");
    return *m_filter_info;
}

void FilterSubmitForm::replace_filter_info(std::unique_ptr<PVNLib::FilterInfo> info)
{
    m_filter_info = std::move(info);
}

ProtectedStorage& FilterSubmitForm::get_protected_storage() const
{
    if (!m_protected_storage)
        throw Zelk::StateError(L"Could not get protected storage.");
    return *m_protected_storage;
}

const std::vector<std::int32_t>& FilterSubmitForm::get_problems() const
{
    static const std::vector<std::int32_t> none;
    return m_problems != nullptr ? *m_problems : none;
}

void FilterSubmitForm::set_back_enabled(bool enabled)
{
    m_back_button->set_enabled(enabled);
}

void FilterSubmitForm::set_next_enabled(bool enabled)
{
    m_next_button->set_enabled(enabled);
}

void FilterSubmitForm::set_cancel_enabled(bool enabled)
{
    m_cancel_button->set_enabled(enabled);
}

void FilterSubmitForm::finish()
{
    m_form->set_modal_result(Controls::MODAL_RESULT_OK);
}

void FilterSubmitForm::close_without_question()
{
    m_form->m_close_query_event.delete_handler();
    finish();
}

bool FilterSubmitForm::has_rendered_images() const
{
    return m_render_page != nullptr && m_render_page->get_current_image() >= 0;
}

void FilterSubmitForm::on_key_down(const Controls::KeyboardEventArgs& arguments)
{
    if (DialogLayout::is_plain_escape(arguments))
        m_form->set_modal_result(Controls::MODAL_RESULT_CANCEL);
}

void FilterSubmitForm::on_show(const Controls::ShowEventArgs& arguments)
{
    if (!arguments.shown || m_shown)
        return;
    for (const auto& page : m_pages)
        page->on_first_show();
    go_to_page(m_welcome_page);
    m_shown = true;
}

void FilterSubmitForm::on_close_query(Controls::CloseQueryEventArgs& arguments)
{
    if (m_current_page != nullptr)
        m_current_page->query_close(arguments.can_close);
}

void FilterSubmitForm::on_cancel_click(const Controls::ControlNotificationEventArgs&)
{
    m_form->set_modal_result(Controls::MODAL_RESULT_CANCEL);
}

void FilterSubmitForm::on_next_click(const Controls::ControlNotificationEventArgs&)
{
    if (m_finish_mode)
        m_form->set_modal_result(Controls::MODAL_RESULT_OK);
    else if (m_current_page != nullptr)
        m_current_page->next();
}

void FilterSubmitForm::on_back_click(const Controls::ControlNotificationEventArgs&)
{
    if (m_current_page != nullptr)
        m_current_page->back();
}

void FilterSubmitForm::on_help_click(const Controls::ControlNotificationEventArgs&)
{
    m_services.get_help_manager().show_help(m_form.get(), HELP_TOPIC_SUBMIT_WIZARD, L"", L"");
}

} // namespace PVN
