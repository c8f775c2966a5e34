// The BMP options form: the bit depth (24 or 32 bit) and the row order of the
// saved file.
#pragma once

#include "Application/Dialogs/FormatOptionsForm.h"

namespace PVNCommon
{
class BMPOptionsType;
} // namespace PVNCommon

namespace PVN
{

class BmpOptionsForm : public FormatOptionsForm
{
public:
    // The options stay the caller's and outlive the form.
    BmpOptionsForm(Controls::Control* parent, PVNCommon::BMPOptionsType& options);

    // Shows the options and runs modally; true when OK closed it and the options
    // were written.
    bool execute();

private:
    PVNCommon::BMPOptionsType& m_options;
};

} // namespace PVN
