/*
 * Free functions with no state of their own. Two build controls under a parent the caller passes
 * in; the others act on the FilterSubmitForm or the text they are given. The form supplies the
 * services, the window handle and the next tab index, so the order in which a page calls
 * create_list decides where the list comes in the tab order.
 */
#include "Application/OnlineLibrary/WizardPages.h"

#include "Application/OnlineLibrary/ConnectServerForm.h"
#include "Application/OnlineLibrary/FilterSubmitForm.h"
#include "Application/OnlineLibrary/NewFilterPage.h"
#include "Application/Dialogs/AboutText.h"
#include "Application/Services/UserInterfaceHelpers.h"

#include "Controls/Form.h"
#include "Controls/Lists/ListBox.h"
#include "Controls/Widgets/Panel.h"
#include "Controls/Widgets/ScriptBasedControl.h"

#include "PVNLib/Filters/FilterInfo.h"

#include "Zelk_Core/Strings.h"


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

Controls::ListBox* create_list(FilterSubmitForm& form, Controls::Panel* page_panel, double page_width,
                               std::uint32_t frame_anchors, Controls::Panel*& frame)
{
    frame = new Controls::Panel(page_panel, Controls::PANEL_SOFT_FRAME);
    // The frame leaves 78 free on both sides and ends at y 224: on a page 500 wide it runs from x
    // 78 to 422.
    frame->set_bounds({78, 60, page_width - 78, 60 + 164});
    frame->set_anchors(frame_anchors);
    frame->set_visible(true);
    auto* list = new Controls::ListBox(frame, 0, false);
    // The list fills the frame's client area, so the frame needs its bounds before this line.
    list->set_bounds(frame->get_client_rect());
    list->set_anchors(15);
    list->set_scroll_step(Zelk::NativeSize{0, 30});
    list->set_focus_order(form.next_tab_index());
    list->set_visible(true);
    return list;
}

void update_categories_then_choose(FilterSubmitForm& form)
{
    // Declared outside the block because the connection form is destroyed at the block's end,
    // before the wizard changes its page.
    bool updated = false;
    {
        ConnectServerForm connection(&form.get_form(), form.services(), form.resources());
        Zelk::ReleaseGuard guard(connection);
        updated = connection.initiate_update(L"Updating the category structure");
        guard.release();
    }
    if (updated)
        form.go_to_page(form.m_new_filter_page);
}

void open_link(FilterSubmitForm& form, const std::wstring& link)
{
    // Any other link is ignored without a message.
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
