#pragma once

#include "PVNLib/Rendering/RenderingWorkerEvents.h"

#include "Zelk_Core/Environment.h"

#include <cstdint>
#include <set>
#include <string>

namespace PVNLib
{

// The unit of work of a worker: renders the item of its start event once, posts the outcome to the manager's
// environment and removes itself. A worker holds at most one, registered under the name "rendering".
class RenderingTask : public Zelk::OS::Task, public virtual Zelk::Mixins::Clonable<Zelk::OS::Task>
{
public:
    explicit RenderingTask(const RenderingStartEvent& event) : m_start_event(event) {}
    RenderingTask(const RenderingTask& other) : Zelk::OS::Task(other), m_start_event(other.m_start_event) {}

    // Any two rendering tasks are equal.
    bool equals(const Zelk::OS::Task& other) const override;
    bool process(Zelk::OS::Environment& environment) override;
    RenderingTask* clone() const override { return new RenderingTask(*this); }

    const RenderingStartEvent& get_start_event() const { return m_start_event; }

    // Renders the item on the calling thread and answers the render result; the storage's cleanup runs
    // afterwards, also when the render throws. An item whose preset needs images that are not loaded, and that
    // has not asked for them yet, renders nothing: the images are listed in `missing_images`.
    static RenderResult render_item(const RenderingStartEvent& event, std::set<std::wstring>& missing_images);

private:
    RenderingStartEvent m_start_event;
};

} // namespace PVNLib
