#include "Application/Dialogs/ProgramUpdateForm.h"

#include "Application/Services/ServicesHost.h"
#include "Application/Services/UrlManager.h"
#include "Application/Services/UserInterfaceHelpers.h"
#include "Application/Services/BuildInfo.h"

#include "Controls/Widgets/PushButton.h"
#include "Controls/Widgets/ScriptBasedControl.h"

#include "Zelk_Core/Strings.h"

namespace PVN
{

ProgramUpdateForm::ProgramUpdateForm(Controls::Control* parent, ServicesHost& services)
    : ModalForm(parent, 330, 116, get_product_name(), Controls::FORM_CLOSABLE, Client::form), m_services(services)
{
    build_on_form([this] {
        add_text({16, 16, 320, 61},
                 [this](const std::wstring& target) { open_url(target, get_form().get_handle(), true); });
        add_separator(70);
        add_button(L"Cancel", {245, 82, 245 + 75, 82 + 24}, 2, RESULT_CANCEL);
        get_form().set_default_button(add_button(L"Download and Install", {93, 82, 93 + 145, 82 + 24}, 1, RESULT_OK));
    });
}

std::wstring ProgramUpdateForm::make_text(UrlManager& urls, const PVNLib::Version& version)
{
    const std::wstring page = urls.get_url(UrlManager::UPDATE_NOTES, true, version.to_dashed_string());
    const std::wstring link = Zelk::Strings::format(Controls::ScriptBasedControl::get_format(5),
                                                    urls.get_redirect_url(page).c_str(), page.c_str());
    return Zelk::Strings::format(L"Parvane update %ls is available for download:[\rbr]\r%ls",
                                 version.to_string().c_str(), link.c_str());
}

bool ProgramUpdateForm::run(const PVNLib::Version& version)
{
    get_text().set_script(make_text(m_services.get_url_manager(), version));
    return show_modal() == RESULT_OK;
}

} // namespace PVN
