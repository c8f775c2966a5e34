// The TGA options form: the bit depth (24, 32, or 32 with the alpha channel)
// and the row order.
#pragma once

#include "Application/Dialogs/FormatOptionsForm.h"

namespace PVNCommon
{
class TGAOptionsType;
} // namespace PVNCommon

namespace PVN
{

class TgaOptionsForm : public FormatOptionsForm
{
public:
    // The options stay the caller's and outlive the form.
    TgaOptionsForm(Controls::Control* parent, PVNCommon::TGAOptionsType& options);

    // Shows the options and runs modally; true when OK closed it and the options
    // were written.
    bool run();

private:
    PVNCommon::TGAOptionsType& m_options;
};

} // namespace PVN
