// The main window's requests from other starts and from the desktop: they wait, listed in a one-line notice.
#include "Application/Browser/FilterBrowserForm.h"
#include "Application/Browser/BrowserFormParts.h"

#include "Application/Startup/LocalApplication.h"

#include "Controls/Menu.h"

#include "PVNCommon/ExternalRequests.h"

#include "Zelk_Core/Strings.h"
#include "Zelk_IO/File.h"
#include "Zelk_IO/Utils.h"

namespace PVN
{

using Zelk::Strings::format;
using namespace BrowserFormParts;

void FilterBrowserForm::remove_external_request_handlers()
{
    Zelk::OS::Environment& environment = LocalApplication::get_instance().get_environment();
    const auto remove = [&](const Zelk::OS::EventHandler& handler) { remove_if_registered(environment, handler); };
    remove(Handler<PVNCommon::ExternalCommandEvent>(&FilterBrowserForm::on_external_command, this));
    remove(Handler<PVNCommon::ExternalFilterLoadEvent>(&FilterBrowserForm::on_external_filter_load, this));
    remove(Handler<PVNCommon::ExternalProjectLoadEvent>(&FilterBrowserForm::on_external_project_load, this));
    m_external.handlers_registered = false;
}

void FilterBrowserForm::add_request(const std::wstring& text)
{
    say(L"request: " + text);
    m_external.requests.push_back(text);
    std::wstring line = L"Waiting requests: ";
    const std::size_t first = m_external.requests.size() > SHOWN_REQUESTS ? m_external.requests.size() - SHOWN_REQUESTS : 0;
    for (std::size_t index = first; index < m_external.requests.size(); ++index)
        line += (index == first ? L"" : L" \u00b7 ") + m_external.requests[index];
    m_external.label->set_text(line);
}

// A request that cannot be listed is told over the window; the next one is taken as ever.
bool FilterBrowserForm::on_external_command(Zelk::OS::Environment&, PVNCommon::ExternalCommandEvent& event)
{
    ++m_handled_events;
    run_reporting_failure(*m_form, [&] {
        probe_work(L"outside command");
        for (const std::int32_t id : event.family_ids)
            add_request(format(L"library filter %d", static_cast<int>(id)));
    });
    return true;
}

bool FilterBrowserForm::on_external_filter_load(Zelk::OS::Environment&, PVNCommon::ExternalFilterLoadEvent& event)
{
    ++m_handled_events;
    run_reporting_failure(*m_form, [&] {
        probe_work(L"outside filter");
        add_request(L"filter " + Zelk::IO::get_file_name(event.path));
    });
    return true;
}

bool FilterBrowserForm::on_external_project_load(Zelk::OS::Environment&, PVNCommon::ExternalProjectLoadEvent& event)
{
    ++m_handled_events;
    run_reporting_failure(*m_form, [&] {
        probe_work(L"outside project");
        add_request(L"project " + Zelk::IO::get_file_name(event.path));
    });
    return true;
}

} // namespace PVN
