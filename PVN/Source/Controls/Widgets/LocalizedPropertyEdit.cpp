/*
 * Narrows the localized edit to a single line of limited length that drops empty values, and lets
 * Return finish the input.
 */
#include "Controls/Widgets/LocalizedPropertyEdit.h"

namespace Controls
{

namespace
{

EditOptions property_options()
{
    EditOptions options;
    options.single_line = true;
    return options;
}

} // namespace

LocalizedPropertyEdit::LocalizedPropertyEdit(Control* parent) : LocalizedEdit(parent, false, property_options())
{
    construct_or_release([&] { set_max_length(MAX_LENGTH); });
}

LocalizedPropertyEdit::~LocalizedPropertyEdit()
{
    prepare_destruction();
}

void LocalizedPropertyEdit::on_key_down(KeyboardEvent& event)
{
    if (event.key == 13)
    {
        event.set_handled();
        select_all(true);
        // This clears the changing flag, so the base handler called next does not end the input
        // again for Control with Return.
        if (is_changing())
            end_change();
    }
    LocalizedEdit::on_key_down(event);
}

} // namespace Controls
