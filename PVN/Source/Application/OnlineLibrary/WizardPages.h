// What the submission wizard's pages share: the look of their rich texts, opening a clicked link, and the
// filter's name as the pages show it.
#pragma once

#include <string>

namespace Controls
{
class Control;
class ScriptBasedControl;
} // namespace Controls

namespace PVN
{

class FilterSubmitForm;

namespace WizardPages
{

// A rich text on the page: margins left and right, scrolled by lines.
Controls::ScriptBasedControl* create_text(Controls::Control* parent, double left, double top, double right,
                                          double bottom, unsigned background_blend);
// Opens a clicked link in the web browser, only when it is an http or https address.
void open_link(FilterSubmitForm& form, const std::wstring& link);
// The filter's name in the current language.
std::wstring filter_name(const FilterSubmitForm& form);
// The text so that it stands in mark-up literally.
std::wstring literal(const std::wstring& text);

} // namespace WizardPages

} // namespace PVN
