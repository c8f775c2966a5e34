// The TIFF options form: the channel format (8 or 16 bit, half or full float),
// the compression and the alpha channel.
#pragma once

#include "Application/Dialogs/FormatOptionsForm.h"

namespace PVNCommon
{
class TIFFOptionsType;
} // namespace PVNCommon

namespace PVN
{

class TifOptionsForm : public FormatOptionsForm
{
public:
    // The options stay the caller's and outlive the form.
    TifOptionsForm(Controls::Control* parent, PVNCommon::TIFFOptionsType& options);

    // Shows the options and runs modally; true when OK closed it and the options
    // were written.
    bool run();

private:
    PVNCommon::TIFFOptionsType& m_options;
};

} // namespace PVN
