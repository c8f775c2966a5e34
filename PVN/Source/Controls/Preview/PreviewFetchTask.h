// The task that fetches a filter preview's waiting render targets, one bounded slice in each pass of
// its form's environment (none while the preview's new view waits for its paint): the passes' input and
// painting are handled in between, and the task leaves the environment once nothing waits. Tasks are
// equal when they serve the same preview.
#pragma once

#include "Zelk_Core/Environment.h"

namespace Controls
{

class FilterPreview;

class PreviewFetchTask : public Zelk::OS::Task, public Zelk::Features::NonAssignable
{
public:
    explicit PreviewFetchTask(FilterPreview* preview) : m_preview(preview) {}
    PreviewFetchTask(const PreviewFetchTask& other)
        : Zelk::OS::Task(), Zelk::Features::NonAssignable(), m_preview(other.m_preview)
    {
    }
    bool equals(const Zelk::OS::Task& other) const override
    {
        const auto* same = dynamic_cast<const PreviewFetchTask*>(&other);
        return same != nullptr && same->m_preview == m_preview;
    }
    bool process(Zelk::OS::Environment& environment) override;
    PreviewFetchTask* clone() const override { return new PreviewFetchTask(*this); }

private:
    FilterPreview* m_preview;
};

} // namespace Controls
