#include "Application/Dialogs/AboutForm.h"

#include "Application/Dialogs/LegalNotices.h"
#include "Application/Dialogs/AboutText.h"
#include "Application/Services/ServicesHost.h"
#include "Application/Services/UrlManager.h"
#include "Application/Services/UserInterfaceHelpers.h"
#include "Application/Services/BuildInfo.h"

#include "Controls/Widgets/Panel.h"
#include "Controls/Widgets/PushButton.h"
#include "Controls/Widgets/ScriptBasedControl.h"
#include "Controls/Widgets/TabHeader.h"

#include "Zelk_Core/Strings.h"

#include <algorithm>
#include <iterator>
#include <vector>

namespace PVN
{

namespace
{

constexpr double WIDTH = 510;
constexpr double HEIGHT = 304;
constexpr double PAGE_TOP = 22;
constexpr double PAGE_HEIGHT = 226;

// The people credited on the About page; the page lists them in alphabetical order.
const wchar_t* const CREDITED[] = {L"the Parvane maintainers", L"the Parvane testers", L"the Parvane artists"};

std::wstring format(std::uint32_t index)
{
    return Controls::ScriptBasedControl::get_format(index);
}

} // namespace

AboutForm::AboutForm(Controls::Control* parent)
    : ModalForm(parent, WIDTH, HEIGHT, L"About Parvane", Controls::FORM_CLOSABLE, Client::panel,
                DialogLayout::LanguageEdit::off)
{
    bind_key(this, &AboutForm::on_key);
    get_form().m_show_event.set_handler(Zelk::Events::make_invoke_adapter(this, &AboutForm::on_show));
    build(
        [this](Controls::Panel& panel) {
            m_tabs = new Controls::TabHeader(&panel);
            m_tabs->set_bounds({0, 10, WIDTH, 10 + PAGE_TOP + PAGE_HEIGHT});
            m_tabs->set_tab_offset(22);
            m_tabs->set_tab_spacing(16);
            m_tabs->set_focus_order(2);
            m_tabs->set_visible(true);
            m_about_text = add_page(L"About", m_about_page);
            m_legal_text = add_page(L"Legal Notices", m_legal_page);
            m_tabs->select_tab(m_about_page);
            m_about_text->set_script(make_about_script());
            m_legal_text->set_script(make_legal_notices_script(
                read_legal_notices(ServicesHost::get().get_resource_path(L"LegalNotices.txt"))));
            get_form().set_default_button(add_button(L"OK", {425, 268, 500, 292}, 1, 0, [this] { on_ok(); }));
        },
        Centre::on_show);
}

Controls::ScriptBasedControl* AboutForm::add_page(const wchar_t* caption, Controls::Panel*& page)
{
    page = new Controls::Panel(m_tabs, Controls::PANEL_PLAIN);
    page->set_transparent(true);
    page->set_bounds({0, PAGE_TOP, WIDTH, PAGE_TOP + PAGE_HEIGHT});
    page->set_anchors(15);
    auto* frame = new Controls::Panel(page, Controls::PANEL_SOFT_FRAME);
    frame->set_bounds({16, 13, 499, PAGE_HEIGHT});
    frame->set_anchors(15);
    frame->set_visible(true);
    auto* text = new Controls::ScriptBasedControl(frame);
    text->set_margins(10, 6, 10, 10);
    text->set_scroll_step({0, 30});
    text->set_bounds(frame->get_client_rect());
    text->set_anchors(15);
    text->message_event.set_handler(Zelk::Events::make_invoke_adapter(this, &AboutForm::on_link));
    text->set_visible(true);
    m_tabs->add_tab(caption, page, true);
    return text;
}

std::wstring AboutForm::make_about_script()
{
    const BuildInfo::VersionInfo& version = BuildInfo::get_version_info();
    UrlManager& urls = ServicesHost::get().get_url_manager();
    std::wstring script =
        Zelk::Strings::format(L"[\rsize=Medium]\r%ls %hs", get_product_name().c_str(), version.version_text.c_str());
    script += L"[\rbr]\r[\rsize=Small]\r";
    script +=
        Zelk::Strings::format(format(5).c_str(), to_script_text(urls.get_tracked_url(UrlManager::HOME_PAGE)).c_str(),
                              to_script_text(urls.get_url(UrlManager::HOME_PAGE, true)).c_str());
    script +=
        format(0) + L"Build: " + to_script_text(Zelk::Strings::widen(version.build_description)) + L"." + format(0);
    script += format(8) +
              L"Copyright \u00A9 2026 the Parvane Team. Free software under the GNU General Public "
              L"License, version 3 or later: see Legal Notices." +
              format(8);
    script += Zelk::Strings::format(format(2).c_str(), L"Parvane Team");
    script += format(6) + format(0);
    std::vector<std::wstring> names(std::begin(CREDITED), std::end(CREDITED));
    std::sort(names.begin(), names.end());
    for (std::size_t index = 0; index < names.size(); ++index)
        script += to_script_text(names[index]) + (index + 1 < names.size() ? L", " : L".");
    return script;
}

void AboutForm::on_ok()
{
    close(RESULT_OK);
}

void AboutForm::on_key(const Controls::KeyboardEventArgs& arguments)
{
    if (DialogLayout::is_plain_escape(arguments))
        close(RESULT_CANCEL);
}

void AboutForm::on_show(const Controls::ShowEventArgs& arguments)
{
    if (arguments.shown)
        get_form().center(false);
}

void AboutForm::on_link(const Controls::MessageEventArgs& arguments)
{
    // Only web addresses leave the program; a notice's text cannot name a command or a file to open.
    if (is_web_link(arguments.message))
        open_url(arguments.message, get_form().get_handle(), false);
}

void show_about_box(Controls::Control* parent)
{
    AboutForm form(parent);
    Zelk::ReleaseGuard guard(form);
    form.get_form().show_modal(Controls::SHOW_NORMAL);
    guard.release();
}

} // namespace PVN
