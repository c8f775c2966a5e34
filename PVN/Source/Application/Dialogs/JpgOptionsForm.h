// The JPEG options form: the quality (0 to 100, a track bar with its edit) and
// full-precision colour encoding.
#pragma once

#include "Application/Dialogs/FormatOptionsForm.h"

namespace Controls
{
class Label;
class ValueControl;
} // namespace Controls

namespace PVNCommon
{
class JPEGOptionsType;
} // namespace PVNCommon

namespace PVN
{

class JpgOptionsForm : public FormatOptionsForm
{
public:
    // The options stay the caller's and outlive the form.
    JpgOptionsForm(Controls::Control* parent, PVNCommon::JPEGOptionsType& options);

    // Shows the options and runs modally; true when OK closed it and the options
    // were written (a quality typed and not yet committed counts).
    bool execute();

    Controls::ValueControl& get_quality_control() const { return *m_quality; }
    Controls::CheckBox& get_full_precision_box() const { return *m_full_precision; }

private:
    // OK: the controls' values into the options.
    void store_options();

    PVNCommon::JPEGOptionsType& m_options;
    Controls::Label* m_quality_label = nullptr;
    Controls::ValueControl* m_quality = nullptr;
    Controls::CheckBox* m_full_precision = nullptr;
};

} // namespace PVN
