// What the control library asks of the application it runs in: opening the documents and URLs the
// system hands over, and telling the user about a request it could not carry out. The application
// installs its services once at start-up; the control library itself links no engine module.
#pragma once

#include <string>
#include <vector>

namespace Zelk::OS
{
class Environment;
}

namespace Controls
{

class ApplicationServices
{
public:
    virtual ~ApplicationServices() = default;

    // Documents to open (a second start, a file manager), on the environment of the first form.
    virtual void open_documents(Zelk::OS::Environment& environment, const std::vector<std::wstring>& paths) = 0;
    // A URL to open; false when the application does not handle it.
    virtual bool open_url(Zelk::OS::Environment& environment, const std::wstring& url) = 0;
    // A message with one OK button, shown modally.
    virtual void show_message(const std::wstring& message, const std::wstring& caption) = 0;
};

// The services stay installed (not owned) until replaced; null removes them. The previous ones.
ApplicationServices* install_application_services(ApplicationServices* services);
// Null before the application installed any.
ApplicationServices* get_application_services();

} // namespace Controls
