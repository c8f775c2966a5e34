#include "Application/Dialogs/DialogRows.h"

#include "Application/Dialogs/DialogLayout.h"
#include "Application/Services/HelpManager.h"
#include "Application/Services/ServicesHost.h"

#include "Controls/Form.h"
#include "Controls/Widgets/Edit.h"
#include "Controls/Widgets/Label.h"
#include "Controls/Widgets/ValueControl.h"


namespace PVN
{

namespace
{

Controls::Label* make_label(Controls::Control* parent, const std::wstring& caption)
{
    auto* label = new Controls::Label(parent);
    label->set_alignment(Controls::LABEL_ALIGN_RIGHT);
    // Centred in the height of the field's text box, so that both texts of one font share their baseline.
    label->set_vertical_centering(true);
    label->set_text(caption);
    label->set_visible(true);
    return label;
}

// Opens the help topic for the form when the link is clicked; owned by the link's event.
class HelpLinkAdapter : public Zelk::Events::BaseEventInvokeAdapter
{
public:
    HelpLinkAdapter(Controls::Form& form, std::int32_t topic) : m_form(&form), m_topic(topic) {}
    void invoke(Zelk::Events::BaseEventArgs& arguments) const override
    {
        invoke(static_cast<const Zelk::Events::BaseEventArgs&>(arguments));
    }
    void invoke(const Zelk::Events::BaseEventArgs&) const override
    {
        ServicesHost::get().get_help_manager().show_help(m_form, m_topic, L"", L"");
    }
    HelpLinkAdapter* clone() const override { return new HelpLinkAdapter(*this); }

private:
    Controls::Form* m_form;
    std::int32_t m_topic;
};

} // namespace

Controls::Label* DialogRows::add_row(Controls::Control* parent, const std::wstring& caption,
                                     Controls::ChildControl& field, const Controls::RowColumns& columns, double top,
                                     double height)
{
    Controls::Label* label = make_label(parent, caption);
    Controls::place_drawn(field, {columns.field_left, top, columns.field_right, top + height});
    label->set_bounds({columns.label_left, top, columns.label_right, top + height});
    return label;
}

Controls::Label* DialogRows::add_value_row(Controls::Control* parent, const std::wstring& caption,
                                           Controls::ValueControl& field, const Controls::RowColumns& columns,
                                           double top)
{
    Controls::Label* label = make_label(parent, caption);
    Controls::place_drawn(field, {columns.field_left, top, columns.field_right, top + 21});
    const Controls::ControlRect edit = field.get_edit()->get_bounds();
    const double edit_top = field.get_bounds().top + edit.top;
    label->set_bounds({columns.label_left, edit_top, columns.label_right, edit_top + edit.height()});
    return label;
}

Controls::LinkLabel* DialogRows::add_help_link(Controls::Control* parent, Controls::Form& form,
                                               const std::wstring& name, double height, std::int32_t topic)
{
    return add_help_link_at(parent, form, name, height - DialogLayout::SEPARATOR_FROM_BOTTOM + 12 + 5, topic);
}

Controls::LinkLabel* DialogRows::add_help_link_at(Controls::Control* parent, Controls::Form& form,
                                                  const std::wstring& name, double top, std::int32_t topic)
{
    auto* link = new Controls::LinkLabel(parent, Controls::LINK_UNDERLINE_ON_HOVER);
    link->set_text(L"Help: " + name);
    link->set_auto_size(true);
    link->set_bounds({16, top, 16 + link->get_bounds().width(), top + 14});
    link->click_event.set_handler(new HelpLinkAdapter(form, topic));
    link->set_visible(true);
    return link;
}

} // namespace PVN
