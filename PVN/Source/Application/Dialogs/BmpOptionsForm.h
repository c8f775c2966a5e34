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

    Controls::RadioButton& get_24_bit_button() const { return *m_24_bit; }
    Controls::RadioButton& get_32_bit_button() const { return *m_32_bit; }
    Controls::CheckBox& get_flip_row_order_box() const { return *m_flip_row_order; }

private:
    // OK: the controls' values into the options.
    void store_options();

    PVNCommon::BMPOptionsType& m_options;
    Controls::GroupBox* m_bit_depth_box = nullptr;
    Controls::RadioButton* m_24_bit = nullptr;
    Controls::RadioButton* m_32_bit = nullptr;
    Controls::CheckBox* m_flip_row_order = nullptr;
};

} // namespace PVN
