// The PNG options form: 8 or 16 bit channels, the compression level and whether
// the alpha channel is saved.
#pragma once

#include "Application/Dialogs/FormatOptionsForm.h"

namespace PVNCommon
{
class PNGOptionsType;
} // namespace PVNCommon

namespace PVN
{

class PngOptionsForm : public FormatOptionsForm
{
public:
    // The options stay the caller's and outlive the form.
    PngOptionsForm(Controls::Control* parent, PVNCommon::PNGOptionsType& options);

    // Shows the options and runs modally; true when OK closed it and the options
    // were written.
    bool run();

private:
    PVNCommon::PNGOptionsType& m_options;
};

} // namespace PVN
