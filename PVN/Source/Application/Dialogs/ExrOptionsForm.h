// The OpenEXR options form: the compression, the channel format (half or full
// float), the alpha channel and the row order of the saved file.
#pragma once

#include "Application/Dialogs/FormatOptionsForm.h"

#include <array>

namespace PVNCommon
{
class EXROptionsType;
} // namespace PVNCommon

namespace PVN
{

class ExrOptionsForm : public FormatOptionsForm
{
public:
    // The compressions in the order of their codes.
    static constexpr std::size_t COMPRESSION_COUNT = 5;

    // The options stay the caller's and outlive the form.
    ExrOptionsForm(Controls::Control* parent, PVNCommon::EXROptionsType& options);

    // Shows the options and runs modally; true when OK closed it and the options
    // were written.
    bool execute();

    // None, RLE, ZIP, PIZ, PXR24.
    Controls::RadioButton& get_compression_button(std::size_t code) const { return *m_compression.at(code); }
    Controls::RadioButton& get_half_button() const { return *m_half; }
    Controls::RadioButton& get_float_button() const { return *m_float; }
    Controls::CheckBox& get_alpha_box() const { return *m_alpha; }
    Controls::CheckBox& get_flip_row_order_box() const { return *m_flip_row_order; }

private:
    // OK: the controls' values into the options.
    void store_options();

    PVNCommon::EXROptionsType& m_options;
    Controls::GroupBox* m_compression_box = nullptr;
    std::array<Controls::RadioButton*, COMPRESSION_COUNT> m_compression{};
    Controls::GroupBox* m_channel_box = nullptr;
    Controls::RadioButton* m_half = nullptr;
    Controls::RadioButton* m_float = nullptr;
    Controls::CheckBox* m_alpha = nullptr;
    Controls::CheckBox* m_flip_row_order = nullptr;
};

} // namespace PVN
