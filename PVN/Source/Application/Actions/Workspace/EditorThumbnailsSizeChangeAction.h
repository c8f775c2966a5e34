// The workspace thumbnail size (0 small, 1 medium, 2 large) before and after a change.
#pragma once

#include "Application/Actions/BaseAction.h"
#include "Application/Workspace/FilterEditorOperations.h"

#include <cstdint>

namespace PVN
{

class EditorThumbnailsSizeChangeAction : public BaseAction, public Zelk::Features::NonAssignable
{
public:
    EditorThumbnailsSizeChangeAction(FilterEditorOperations* form, int32_t old_size, int32_t new_size)
        : BaseAction(), m_form(form), m_old_size(old_size), m_new_size(new_size)
    {
    }

    bool redo() override
    {
        return run_step(true, [&] {
            m_form->set_thumbnails_size(m_new_size);
            return true;
        });
    }
    bool undo() override
    {
        return run_step(false, [&] {
            m_form->set_thumbnails_size(m_old_size);
            return true;
        });
    }
    bool is_empty() const override { return m_old_size == m_new_size; }
    EditorThumbnailsSizeChangeAction* clone() const override { return new EditorThumbnailsSizeChangeAction(*this); }

private:
    FilterEditorOperations* m_form;
    int32_t m_old_size;
    int32_t m_new_size;
};

} // namespace PVN
