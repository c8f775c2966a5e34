// Registers (mode 0) or unregisters (mode 1) a custom class definition in every component manager of
// the editor; undo does the other. Any other mode does nothing either way.
#pragma once

#include "Application/Actions/BaseAction.h"
#include "Application/Workspace/FilterEditorOperations.h"

#include "PVNLib/Graph/CustomClassDefinition.h"

#include <cstdint>

namespace PVN
{

class CreateDeleteCustomClassAction : public BaseAction, public Zelk::Features::NonAssignable
{
public:
    CreateDeleteCustomClassAction(FilterEditorOperations* form, const PVNLib::CustomClassDefinition& definition,
                                  int32_t mode)
        : m_form(form), m_definition(definition), m_mode(mode)
    {
    }

    bool redo() override
    {
        return run_step(true, [&] { return apply(m_mode); });
    }
    bool undo() override
    {
        return run_step(false, [&] { return apply(m_mode == 0 ? 1 : m_mode == 1 ? 0 : m_mode); });
    }
    CreateDeleteCustomClassAction* clone() const override { return new CreateDeleteCustomClassAction(*this); }

private:
    bool apply(int32_t mode)
    {
        if (mode == 0)
            m_form->load_custom_class(m_definition);
        else if (mode == 1)
            m_form->unload_custom_class(m_definition.get_class_name());
        return true;
    }

    FilterEditorOperations* m_form;
    PVNLib::CustomClassDefinition m_definition;
    int32_t m_mode;
};

} // namespace PVN
