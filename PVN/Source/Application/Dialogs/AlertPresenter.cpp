#include "Application/Dialogs/AlertPresenter.h"

#include "Application/Dialogs/AlertForm.h"
#include "Application/Services/MessageBoxes.h"
#include "Application/Services/ServicesHost.h"

#include "Controls/ControlMap.h"

#include "Zelk_UI/SessionResponder.h"

#include <memory>
#include <vector>

namespace PVN
{

namespace
{

Controls::Control* control_of(const Controls::NativeHandle& handle)
{
    if (!handle.is_valid())
        return nullptr;
    Controls::ControlMap& map = Controls::ControlMap::instance();
    Zelk::Threading::RecursiveMutex::Guard guard(map.mutex);
    const auto found = map.controls.find(handle);
    return found == map.controls.end() ? nullptr : found->second;
}

} // namespace

std::size_t AlertPresenter::present(const PVNCommon::MessageBoxRequest& request)
{
    if (Zelk::SessionResponder* responder = Zelk::SessionResponder::instance())
    {
        std::vector<std::wstring> titles;
        for (const PVNCommon::MessageBoxButton& button : request.buttons)
            titles.push_back(button.title);
        const std::size_t fallback = request.default_button >= 0 ? static_cast<std::size_t>(request.default_button)
                                                                 : AlertForm::get_escape_button(request);
        const std::size_t answer = responder->answer_message(request.message, titles, fallback);
        return answer < request.buttons.size() ? answer : fallback;
    }
    std::unique_ptr<Zelk::OS::Environment> own_environment;
    Zelk::OS::Environment* environment = nullptr;
    if (ServicesHost::is_installed())
        environment = &ServicesHost::get().get_environment();
    else
    {
        own_environment = std::make_unique<Zelk::OS::Environment>();
        environment = own_environment.get();
    }
    AlertForm alert(*environment, control_of(get_message_box_parent()), request);
    Zelk::ReleaseGuard guard(alert);
    const std::size_t chosen = alert.execute();
    guard.release();
    return chosen;
}

void AlertPresenter::install()
{
    PVNCommon::set_message_box_presenter(std::make_unique<AlertPresenter>());
}

} // namespace PVN
