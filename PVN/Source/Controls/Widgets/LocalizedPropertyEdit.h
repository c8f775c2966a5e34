// The localized edit of a filter component's property: one line of at most 20 characters, ended
// by Return.
#pragma once

#include "Controls/Widgets/LocalizedEdit.h"

namespace Controls
{

class LocalizedPropertyEdit : public LocalizedEdit
{
public:
    static constexpr std::uint32_t MAX_LENGTH = 20;

    explicit LocalizedPropertyEdit(Control* parent);
    ~LocalizedPropertyEdit() override;

    void dispose() override {}
    // Return ends the input and selects the text; the form's default button is not pressed.
    void on_key_down(KeyboardEvent& event) override;
};

} // namespace Controls
