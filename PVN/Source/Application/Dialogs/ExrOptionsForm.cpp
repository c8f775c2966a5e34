#include "Application/Dialogs/ExrOptionsForm.h"

#include "PVNCommon/FileFormatOptions.h"

#include "Controls/Widgets/PushButton.h"
#include "Controls/Widgets/GroupBox.h"
#include "Controls/Widgets/RadioButton.h"

namespace PVN
{

namespace
{

constexpr double WIDTH = 312;
constexpr double HEIGHT = 171;
constexpr std::uint32_t BIT_DEPTH_HALF = 1;
constexpr std::uint32_t BIT_DEPTH_FLOAT = 2;
constexpr std::uint32_t WITHOUT_ALPHA = 1;
constexpr std::uint32_t WITH_ALPHA = 2;
constexpr std::uint32_t COMPRESSION_NONE = 0;
constexpr std::uint32_t COMPRESSION_RLE = 1;
constexpr std::uint32_t COMPRESSION_ZIP = 2;
constexpr std::uint32_t COMPRESSION_PIZ = 3;
constexpr std::uint32_t COMPRESSION_PXR24 = 4;

} // namespace

ExrOptionsForm::ExrOptionsForm(Controls::Control* parent, PVNCommon::EXROptionsType& options)
    : FormatOptionsForm(parent, WIDTH, HEIGHT, L"OpenEXR Options"), m_options(options)
{
    build_on_form([this] {
        Controls::Form& form = get_form();
        m_compression_box = place(new Controls::GroupBox(&form), {L"Image Compression", 9, 8, 116, 113, 0});
        const Place compressions[COMPRESSION_COUNT] = {{L"None", 8, 17, 88, 20, 3},
                                                       {L"RLE", 8, 34, 88, 20, 4},
                                                       {L"ZIP", 8, 51, 88, 20, 5},
                                                       {L"PIZ", 8, 68, 88, 20, 6},
                                                       {L"PXR24", 8, 85, 88, 20, 7}};
        for (std::size_t code = 0; code < COMPRESSION_COUNT; ++code)
            m_compression[code] = place(new Controls::RadioButton(m_compression_box), compressions[code]);
        m_channel_box = place(new Controls::GroupBox(&form), {L"Channel Format", 138, 8, 163, 65, 0});
        m_half = place(new Controls::RadioButton(m_channel_box), {L"16 bit (Half)", 8, 19, 144, 20, 8});
        m_float = place(new Controls::RadioButton(m_channel_box), {L"32 bit (Float)", 8, 37, 144, 20, 9});
        m_alpha = place(new Controls::CheckBox(&form), {L"Include Alpha Channel", 146, 82, 147, 17, 10});
        m_flip_row_order = place(new Controls::CheckBox(&form), {L"Flip Row Order", 146, 100, 147, 17, 11});
        add_button_row([this] { store_options(); });
    });
}

bool ExrOptionsForm::execute()
{
    get_form().center(false);
    m_alpha->set_checked(m_options.transparency == WITH_ALPHA);
    m_flip_row_order->set_checked(m_options.flip_row_order);
    // A code outside its group leaves the group's buttons as they were made: none checked.
    if (m_options.bit_depth == BIT_DEPTH_HALF)
    {
        m_half->set_checked(true);
        m_float->set_checked(false);
    }
    else if (m_options.bit_depth == BIT_DEPTH_FLOAT)
    {
        m_half->set_checked(false);
        m_float->set_checked(true);
    }
    if (m_options.compression < COMPRESSION_COUNT)
        for (std::size_t code = 0; code < COMPRESSION_COUNT; ++code)
            m_compression[code]->set_checked(code == m_options.compression);
    return show_modal() == RESULT_OK;
}

void ExrOptionsForm::store_options()
{
    assign(m_options.transparency, m_alpha->is_checked() ? WITH_ALPHA : WITHOUT_ALPHA);
    assign(m_options.flip_row_order, m_flip_row_order->is_checked());
    assign(m_options.bit_depth, m_half->is_checked() ? BIT_DEPTH_HALF : BIT_DEPTH_FLOAT);
    std::uint32_t compression = COMPRESSION_PXR24;
    if (m_compression[COMPRESSION_NONE]->is_checked())
        compression = COMPRESSION_NONE;
    else if (m_compression[COMPRESSION_RLE]->is_checked())
        compression = COMPRESSION_RLE;
    else if (m_compression[COMPRESSION_ZIP]->is_checked())
        compression = COMPRESSION_ZIP;
    else if (m_compression[COMPRESSION_PIZ]->is_checked())
        compression = COMPRESSION_PIZ;
    assign(m_options.compression, compression);
}

} // namespace PVN
