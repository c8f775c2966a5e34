#include "Application/Dialogs/JpgOptionsForm.h"

#include "PVNCommon/FileFormatOptions.h"

#include "Controls/Widgets/Edit.h"
#include "Controls/Widgets/Label.h"
#include "Controls/Widgets/ValueControl.h"

#include <algorithm>
#include <cwchar>

namespace PVN
{

JpgOptionsForm::JpgOptionsForm(Controls::Control* parent, PVNCommon::JPEGOptionsType& options)
    : FormatOptionsForm(parent, 276, 109, L"JPEG Options", {},
                        {{L"Full-precision color encoding", 18, 43, 250, 14, 4}}),
      m_options(options)
{
    build_on_form([this] {
        Controls::Form& form = get_form();
        auto* caption = new Controls::Label(&form);
        caption->set_text(L"Quality");
        caption->set_auto_size(true);
        caption->set_bounds({18, 18, 19, 32});
        caption->set_visible(true);
        m_quality = new Controls::ValueControl(&form, Controls::VALUE_INTEGER);
        m_quality->set_integer_range(0, 100);
        const double left = caption->get_bounds().right + 3;
        m_quality->set_bounds({left, 13, 265, 34});
        // The track takes the width the edit (40 wide, 8 from it) leaves: a track of 175 and a gap of 43 would
        // end past the control's right edge (it is about 200 wide) and leave the edit no width at all.
        m_quality->set_layout_metrics(265 - left - 48, 8);
        m_quality->set_focus_order(3);
        // Return commits the typed number and answers the dialog.
        m_quality->set_return_passes_on(true);
        m_quality->set_visible(true);
    });
    m_show_extra = [this](const FormatOptionsChoice& choice) { m_quality->set_value(choice.value); };
    m_read_extra = [this](FormatOptionsChoice& choice) {
        m_quality->commit_input();
        choice.value = m_quality->get_value();
        // A number still in the edit (typed, not yet committed by Return or a focus
        // change) counts.
        const std::wstring text = m_quality->get_edit()->get_text();
        wchar_t* end = nullptr;
        const long typed = std::wcstol(text.c_str(), &end, 10);
        if (!text.empty() && end != nullptr && *end == L'\0')
            choice.value = static_cast<std::uint32_t>(std::clamp<long>(typed, 0, 100));
    };
}

bool JpgOptionsForm::execute()
{
    return run_choice(load_jpg_choice(m_options),
                      [this](const FormatOptionsChoice& choice) { store_jpg_choice(choice, m_options); });
}

} // namespace PVN
