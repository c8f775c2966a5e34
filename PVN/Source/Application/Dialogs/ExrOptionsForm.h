// The OpenEXR options form: the compression, half or full float channels, the
// alpha channel and the row order.
#pragma once

#include "Application/Dialogs/FormatOptionsForm.h"

namespace PVNCommon
{
class EXROptionsType;
} // namespace PVNCommon

namespace PVN
{

class ExrOptionsForm : public FormatOptionsForm
{
public:
    // The options stay the caller's and outlive the form.
    ExrOptionsForm(Controls::Control* parent, PVNCommon::EXROptionsType& options);

    // Shows the options and runs modally; true when OK closed it and the options
    // were written.
    bool execute();

private:
    PVNCommon::EXROptionsType& m_options;
};

} // namespace PVN
