#include "Application/OnlineLibrary/WizardPages.h"

#include "Application/OnlineLibrary/FilterSubmitForm.h"
#include "Application/Panels/AboutText.h"
#include "Application/Services/UserInterfaceHelpers.h"

#include "Controls/Form.h"
#include "Controls/Widgets/ScriptBasedControl.h"

#include "PVNLib/Filters/FilterInfo.h"

namespace PVN::WizardPages
{

Controls::ScriptBasedControl* create_text(Controls::Control* parent, double left, double top, double right,
                                          double bottom, unsigned background_blend)
{
    auto* text = new Controls::ScriptBasedControl(parent);
    text->set_bounds({left, top, right, bottom});
    text->set_margins(10, 0, 10, 0);
    text->set_scroll_step(Zelk::NativeSize{0, 30});
    text->set_background_blend(background_blend);
    text->set_visible(true);
    return text;
}

void open_link(FilterSubmitForm& form, const std::wstring& link)
{
    if (is_web_link(link))
        open_url(link, get_window_handle(&form.get_form()), true);
}

std::wstring filter_name(const FilterSubmitForm& form)
{
    return form.get_filter_info().get_name();
}

std::wstring literal(const std::wstring& text)
{
    return strip_markup(text);
}

} // namespace PVN::WizardPages
