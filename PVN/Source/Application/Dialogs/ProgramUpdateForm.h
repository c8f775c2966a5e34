// Offers a newer version of the program for download, with a link to the notes of that update.
#pragma once

#include "Application/Dialogs/ModalForm.h"

#include "PVNLib/Core/Version.h"

#include <string>

namespace PVN
{

class ProgramUpdateForm : public ModalForm
{
public:
    explicit ProgramUpdateForm(Controls::Control* parent);

    // True when "Download and Install" closed it.
    bool run(const PVNLib::Version& version);
    // The text the dialog shows for the version: the version and a link to its notes page.
    static std::wstring make_text(const PVNLib::Version& version);
};

} // namespace PVN
