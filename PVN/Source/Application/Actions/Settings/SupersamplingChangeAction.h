// The antialiasing level, the all-pixels choice and the clip-HDR choice before and after a change.
#pragma once

#include "Application/Actions/BaseAction.h"
#include "Application/Workspace/FilterEditorOperations.h"

namespace PVN
{

class SupersamplingChangeAction : public BaseAction, public Zelk::Features::NonAssignable
{
public:
    SupersamplingChangeAction(FilterEditorOperations* form, int32_t old_level, int32_t new_level, bool old_all_pixels,
                              bool new_all_pixels, bool old_clip_hdr, bool new_clip_hdr)
        : m_form(form), m_old_level(old_level), m_new_level(new_level), m_old_all_pixels(old_all_pixels),
          m_new_all_pixels(new_all_pixels), m_old_clip_hdr(old_clip_hdr), m_new_clip_hdr(new_clip_hdr)
    {
    }

    bool redo() override
    {
        return run_step(true, [&] {
            m_form->set_supersampling(m_new_level, m_new_all_pixels, m_new_clip_hdr);
            return true;
        });
    }
    bool undo() override
    {
        return run_step(false, [&] {
            m_form->set_supersampling(m_old_level, m_old_all_pixels, m_old_clip_hdr);
            return true;
        });
    }
    bool is_empty() const override
    {
        return m_old_level == m_new_level && m_old_all_pixels == m_new_all_pixels && m_old_clip_hdr == m_new_clip_hdr;
    }
    SupersamplingChangeAction* clone() const override { return new SupersamplingChangeAction(*this); }

private:
    FilterEditorOperations* m_form;
    int32_t m_old_level;
    int32_t m_new_level;
    bool m_old_all_pixels;
    bool m_new_all_pixels;
    bool m_old_clip_hdr;
    bool m_new_clip_hdr;
};

} // namespace PVN
