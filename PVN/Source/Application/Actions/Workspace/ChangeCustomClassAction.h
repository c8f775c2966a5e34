// Replaces one custom class definition by another of the same class name, and back on undo.
#pragma once

#include "Application/Actions/BaseAction.h"
#include "Application/Workspace/FilterEditorOperations.h"

#include "PVNLib/Graph/CustomClassDefinition.h"

namespace PVN
{

// Keeps copies of both definitions, so either can be put back without asking the editor for it.
// The implicit copy serves clone and shares the editor pointer.
class ChangeCustomClassAction : public BaseAction, public Zelk::Features::NonAssignable
{
public:
    ChangeCustomClassAction(FilterEditorOperations* form, const PVNLib::CustomClassDefinition& old_definition,
                            const PVNLib::CustomClassDefinition& new_definition, bool refresh_items)
        : m_form(form), m_old_definition(old_definition), m_new_definition(new_definition),
          m_refresh_items(refresh_items)
    {
    }

    bool redo() override
    {
        return run_step(true, [&] {
            // The first argument names the definition being replaced and the second supplies its
            // successor, so redo looks up by the old definition's name and undo by the new one's.
            m_form->replace_custom_class(m_old_definition.get_class_name(), m_new_definition, m_refresh_items);
            return true;
        });
    }
    bool undo() override
    {
        return run_step(false, [&] {
            m_form->replace_custom_class(m_new_definition.get_class_name(), m_old_definition, m_refresh_items);
            return true;
        });
    }
    ChangeCustomClassAction* clone() const override { return new ChangeCustomClassAction(*this); }

private:
    FilterEditorOperations* m_form;
    PVNLib::CustomClassDefinition m_old_definition;
    PVNLib::CustomClassDefinition m_new_definition;
    // Passed unchanged in both directions, so undo asks for an item refresh exactly when redo
    // does.
    bool m_refresh_items;
};

} // namespace PVN
