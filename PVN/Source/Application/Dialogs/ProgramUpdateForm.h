// Offers a newer version of the program for download, with a link to the notes of that update.
#pragma once

#include "Application/Dialogs/ModalForm.h"

#include "PVNLib/Core/Version.h"

#include <string>

namespace PVN
{

class ServicesHost;
class UrlManager;

class ProgramUpdateForm : public ModalForm
{
public:
    // The services (web addresses) stay the caller's and outlive the window.
    ProgramUpdateForm(Controls::Control* parent, ServicesHost& services);

    // True when "Download and Install" closed it.
    bool run(const PVNLib::Version& version);
    // The text the dialog shows for the version: the version and a link to its notes page.
    static std::wstring make_text(UrlManager& urls, const PVNLib::Version& version);

private:
    ServicesHost& m_services;
};

} // namespace PVN
