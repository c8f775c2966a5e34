// What the submission wizard's pages share: the look of their rich texts, opening a clicked link, the
// filter's name as the pages show it, and the line by which the wizard tells what it did.
#pragma once

#include <cstdint>
#include <string>

namespace Controls
{
class Control;
class ListBox;
class Panel;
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
// A framed list on the page below its title, taking the next focus position; the frame comes back in
// `frame`.
Controls::ListBox* create_list(FilterSubmitForm& form, Controls::Panel* page_panel, double page_width,
                               std::uint32_t frame_anchors, Controls::Panel*& frame);
// Brings the library's category structure up to date under a connection window and, when that worked, goes
// to the category page.
void update_categories_then_choose(FilterSubmitForm& form);
// Opens a clicked link in the web browser, only when it is an http or https address.
void open_link(FilterSubmitForm& form, const std::wstring& link);
// The filter's name in the current language.
std::wstring filter_name(const FilterSubmitForm& form);
// The text so that it stands in mark-up literally.
std::wstring literal(const std::wstring& text);

} // namespace WizardPages

} // namespace PVN
