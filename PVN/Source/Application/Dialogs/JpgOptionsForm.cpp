#include "Application/Dialogs/JpgOptionsForm.h"

#include "PVNCommon/FileFormatOptions.h"

#include "Controls/Widgets/PushButton.h"
#include "Controls/Widgets/Label.h"
#include "Controls/Widgets/ValueControl.h"

#include <algorithm>

namespace PVN
{

namespace
{

constexpr double WIDTH = 276;
constexpr double HEIGHT = 109;
constexpr std::uint32_t QUALITY_MINIMUM = 0;
constexpr std::uint32_t QUALITY_MAXIMUM = 100;
constexpr double QUALITY_RIGHT = 265;
// The edit beside the quality's track: its width and its space from the track.
constexpr double QUALITY_EDIT_WIDTH = 40;
constexpr double QUALITY_EDIT_GAP = 8;

} // namespace

JpgOptionsForm::JpgOptionsForm(Controls::Control* parent, PVNCommon::JPEGOptionsType& options)
    : FormatOptionsForm(parent, WIDTH, HEIGHT, L"JPEG Options"), m_options(options)
{
    build_on_form([this] {
        Controls::Form& form = get_form();
        m_quality_label = new Controls::Label(&form);
        m_quality_label->set_text(L"Quality");
        m_quality_label->set_auto_size(true);
        m_quality_label->set_bounds({18, 18, 19, 32});
        m_quality_label->set_visible(true);
        m_quality = new Controls::ValueControl(&form, Controls::VALUE_INTEGER);
        m_quality->set_integer_range(QUALITY_MINIMUM, QUALITY_MAXIMUM);
        const double left = m_quality_label->get_bounds().right + 3;
        m_quality->set_bounds({left, 13, QUALITY_RIGHT, 34});
        // The track takes the width the edit leaves: a track of 175 and a gap of 43 would end past the control's
        // right edge (it is about 200 wide) and leave the edit no width at all.
        m_quality->set_layout_metrics(QUALITY_RIGHT - left - QUALITY_EDIT_WIDTH - QUALITY_EDIT_GAP, QUALITY_EDIT_GAP);
        m_quality->set_focus_order(3);
        m_quality->set_visible(true);
        m_full_precision = place(new Controls::CheckBox(&form), {L"Full-precision color encoding", 18, 43, 250, 14, 4});
        add_button_row([this] { store_options(); });
    });
}

bool JpgOptionsForm::execute()
{
    get_form().center(false);
    // The control refuses a value outside its range: a larger stored quality shows as the largest.
    m_quality->set_value(std::clamp(m_options.quality, QUALITY_MINIMUM, QUALITY_MAXIMUM));
    m_full_precision->set_checked(m_options.full_precision);
    return show_modal() == RESULT_OK;
}

void JpgOptionsForm::store_options()
{
    // A number still being typed or dragged counts.
    m_quality->commit_input();
    assign(m_options.quality, m_quality->get_value());
    assign(m_options.full_precision, m_full_precision->is_checked());
}

} // namespace PVN
