#include "Application/Dialogs/BmpOptionsForm.h"

#include "PVNCommon/FileFormatOptions.h"

#include "Controls/Widgets/PushButton.h"
#include "Controls/Widgets/GroupBox.h"
#include "Controls/Widgets/RadioButton.h"

namespace PVN
{

namespace
{

constexpr double WIDTH = 240;
constexpr double HEIGHT = 142;
constexpr std::uint32_t BIT_DEPTH_24 = 1;
constexpr std::uint32_t BIT_DEPTH_32 = 2;

} // namespace

BmpOptionsForm::BmpOptionsForm(Controls::Control* parent, PVNCommon::BMPOptionsType& options)
    : FormatOptionsForm(parent, WIDTH, HEIGHT, L"BMP Options"), m_options(options)
{
    build_on_form([this] {
        Controls::Form& form = get_form();
        m_bit_depth_box = place(new Controls::GroupBox(&form), {L"Bit Depth", 12, 10, 217, 60, 0});
        m_24_bit = place(new Controls::RadioButton(m_bit_depth_box), {L"24 bit", 8, 17, 113, 20, 3});
        m_32_bit = place(new Controls::RadioButton(m_bit_depth_box), {L"32 bit", 8, 35, 113, 20, 4});
        m_flip_row_order = place(new Controls::CheckBox(&form), {L"Flip Row Order", 20, 79, 105, 25, 5});
        add_button_row([this] { store_options(); });
    });
}

bool BmpOptionsForm::execute()
{
    get_form().center(false);
    m_24_bit->set_checked(m_options.pixel_format == BIT_DEPTH_24);
    m_32_bit->set_checked(m_options.pixel_format != BIT_DEPTH_24);
    m_flip_row_order->set_checked(m_options.flip_row_order);
    return show_modal() == RESULT_OK;
}

void BmpOptionsForm::store_options()
{
    assign(m_options.pixel_format, m_24_bit->is_checked() ? BIT_DEPTH_24 : BIT_DEPTH_32);
    assign(m_options.flip_row_order, m_flip_row_order->is_checked());
}

} // namespace PVN
