// The values of every input of a component before and after a change that carries values between its inputs
// (the root's filter type). Undone after the change itself, it gives each input back its value: taking the
// change back may carry values of its own over them.
#pragma once

#include "Application/Actions/BaseAction.h"

#include "PVNLib/Core/Property.h"

#include <string>
#include <vector>

namespace PVN
{

class FilterEditorOperations;

class InputValuesAction : public BaseAction, public virtual Zelk::Features::NonAssignable
{
public:
    // The values as the component's inputs list them, one property per input, named as the input.
    InputValuesAction(FilterEditorOperations* form, const std::wstring& component, std::vector<PVNLib::Property> before,
                      std::vector<PVNLib::Property> after, State state);
    InputValuesAction(const InputValuesAction& other) = default;

    bool redo() override;
    bool undo() override;
    // Never empty: the change it goes with may carry values back on its undo even where none changed on its way.
    bool is_empty() const override { return false; }
    InputValuesAction* clone() const override { return new InputValuesAction(*this); }

private:
    void apply(const std::vector<PVNLib::Property>& values);

    FilterEditorOperations* m_form;
    std::wstring m_component;
    std::vector<PVNLib::Property> m_before;
    std::vector<PVNLib::Property> m_after;
};

} // namespace PVN
