// The worker environment's task "hdriimport": runs one whole import in one step, reports a failure to the
// application environment, and removes itself. An environment holds at most one.
#pragma once

#include "Application/Environment/ImportEvents.h"

#include "Zelk_Core/Environment.h"

namespace PVN
{

class ImportTask : public Zelk::OS::Task, public Zelk::Features::NonAssignable
{
public:
    explicit ImportTask(const ImportStartEvent& start) : m_start(start) {}
    ImportTask(const ImportTask& other) : Zelk::OS::Task(), Zelk::Features::NonAssignable(), m_start(other.m_start) {}

    bool equals(const Zelk::OS::Task& other) const override;
    bool process(Zelk::OS::Environment& environment) override;
    bool is_notification_required() const override { return false; }
    ImportTask* clone() const override { return new ImportTask(*this); }

private:
    ImportStartEvent m_start;
};

} // namespace PVN
