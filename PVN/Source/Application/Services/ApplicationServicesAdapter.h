// The application's answers to the control library: documents and "parvane://" links the desktop hands over
// become the external requests they stand for, and the library's messages are the application's alerts.
#pragma once

#include "Controls/ApplicationServices.h"

namespace PVN
{

class ApplicationServicesAdapter : public Controls::ApplicationServices
{
public:
    void open_documents(Zelk::OS::Environment& environment, const std::vector<std::wstring>& paths) override;
    bool open_url(Zelk::OS::Environment& environment, const std::wstring& url) override;
    void show_message(const std::wstring& message, const std::wstring& caption) override;
};

} // namespace PVN
