// The component the preview is locked to before and after a change; an empty name: not locked.
#pragma once

#include "Application/Actions/BaseAction.h"
#include "Application/Workspace/FilterEditorOperations.h"

#include <string>

namespace PVN
{

class LockPreviewAction : public BaseAction, public Zelk::Features::NonAssignable
{
public:
    LockPreviewAction(FilterEditorOperations* form, const std::wstring& old_component,
                      const std::wstring& new_component)
        : m_form(form), m_old_component(old_component), m_new_component(new_component)
    {
    }

    bool redo() override
    {
        return run_step(true, [&] {
            apply(m_new_component);
            return true;
        });
    }
    bool undo() override
    {
        return run_step(false, [&] {
            apply(m_old_component);
            return true;
        });
    }
    bool is_empty() const override { return m_old_component == m_new_component; }
    LockPreviewAction* clone() const override { return new LockPreviewAction(*this); }

private:
    void apply(const std::wstring& component)
    {
        if (component.empty())
            m_form->unlock_preview();
        else
            m_form->lock_preview(component, false);
    }

    FilterEditorOperations* m_form;
    std::wstring m_old_component;
    std::wstring m_new_component;
};

} // namespace PVN
