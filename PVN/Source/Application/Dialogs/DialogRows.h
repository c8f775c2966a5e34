// The rows of the settings dialogs: a right-aligned label in the left column with its field beside it, the
// label's text on the field's baseline, and the help link at the bottom left that opens a help topic.
#pragma once

#include "Controls/Widgets/LabelledRow.h"

#include <cstdint>
#include <string>

namespace Controls
{
class ChildControl;
class Control;
class Form;
class Label;
class LinkLabel;
class ValueControl;
} // namespace Controls

namespace PVN
{

class DialogRows
{
public:
    // A label in the columns' label column beside the field, which takes the field column from top down.
    static Controls::Label* add_row(Controls::Control* parent, const std::wstring& caption,
                                    Controls::ChildControl& field, const Controls::RowColumns& columns, double top,
                                    double height);
    // The same for a value control, whose text is drawn by the edit inside it.
    static Controls::Label* add_value_row(Controls::Control* parent, const std::wstring& caption,
                                          Controls::ValueControl& field, const Controls::RowColumns& columns,
                                          double top);
    // "Help: <name>" at the bottom left of a dialog of that height; a click opens the topic for the form.
    static Controls::LinkLabel* add_help_link(Controls::Control* parent, Controls::Form& form, const std::wstring& name,
                                              double height, std::int32_t topic);
    // The same link with its top given, for a dialog whose link does not sit at the usual distance from the bottom.
    static Controls::LinkLabel* add_help_link_at(Controls::Control* parent, Controls::Form& form,
                                                 const std::wstring& name, double top, std::int32_t topic);
};

} // namespace PVN
