// The question whether a filter with unsafe scripts that comes from outside the library may enter it, as the
// filter storage asks it, and the refusal the option may order instead; both with their help link.
#include "Application/Browser/FilterBrowserForm.h"
#include "Application/Browser/BrowserFormParts.h"

#include "Application/Services/FilterStorageVisual.h"
#include "Application/Browser/Logic/UnsafeScripts.h"
#include "Application/Dialogs/LinkedQuestions.h"
#include "Application/Dialogs/MessageBoxKinds.h"
#include "Application/Services/ServicesHost.h"
#include "Application/Services/BrowserApplication.h"

#include "PVNCommon/Preferences/Options.h"

#include "PVNLib/Core/Serialization.h"
#include "PVNLib/Filters/FilterInfo.h"
#include "PVNLib/Graph/ComponentDispatcher.h"
#include "PVNLib/Graph/ComponentManager.h"
#include "PVNLib/Graph/CurvePresets.h"
#include "PVNLib/Library/FilterStorage.h"

namespace PVN
{

using namespace BrowserFormParts;

namespace
{

// The filter's graph built apart, with its own classes, only to ask it.
bool has_unsafe_scripts(PVNLib::FilterInfo& filter, PVNLib::CurvePresetsCache& curve_presets)
{
    const PVNLib::Serialization::DataItem& item = filter.get_data_item();
    PVNLib::TheComponentDispatcher dispatcher;
    Zelk::ReleaseGuard dispatcher_guard(dispatcher);
    if (item.has_item(L"CustomClasses"))
        dispatcher.load_custom_classes(item.get_item(L"CustomClasses"),
                                       item.has_item(L"Groups") ? &item.get_item(L"Groups") : nullptr);
    PVNLib::ComponentManager manager(dispatcher, &curve_presets.get_presets(), item);
    Zelk::ReleaseGuard manager_guard(manager);
    const bool unsafe = manager.has_unsafe_scripts();
    manager_guard.release();
    dispatcher_guard.release();
    return unsafe;
}

} // namespace

bool FilterBrowserForm::confirm_unsafe_scripts()
{
    const std::uint32_t type = m_services.get_options().get_unsafe_script_notification_type();
    switch (UnsafeScripts::behaviour(type))
    {
    case UnsafeScripts::Behaviour::Open:
        return true;
    case UnsafeScripts::Behaviour::Ask:
        return LinkedQuestions::ask(m_form.get(), LinkedQuestions::UNSAFE_SCRIPTS) == MessageBoxKinds::RESULT_YES;
    case UnsafeScripts::Behaviour::Refuse:
        if (UnsafeScripts::tells_refusal(type))
            LinkedQuestions::ask(m_form.get(), LinkedQuestions::UNSAFE_SCRIPTS_REFUSED);
        return false;
    }
    return false;
}

void FilterBrowserForm::on_unsafe_script_permission(Zelk::Events::BaseEventArgs& event)
{
    ++m_handled_events;
    auto& arguments = dynamic_cast<PVNLib::FilterStorage::UnsafeScriptPermissionEventArgs&>(event);
    bool allowed = false;
    run_reporting_failure(*m_form, [&] {
        PVNLib::FilterInfo* filter = arguments.get_filter();
        allowed = filter != nullptr &&
                  (!has_unsafe_scripts(*filter, m_application.get_curve_presets()) || confirm_unsafe_scripts());
    });
    arguments.set_allowed(allowed);
}

} // namespace PVN
