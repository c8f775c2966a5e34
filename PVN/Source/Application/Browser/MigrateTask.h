// The task "migratelocation": moves the edited storage to its new folder in one step, tells the
// user-interface thread how it ended, and removes itself. An environment holds at most one.
#pragma once

#include "Application/Browser/UserFolderEvents.h"

#include "Zelk_Core/Environment.h"

namespace PVN
{

class MigrateTask : public Zelk::OS::Task, public virtual Zelk::Features::NonAssignable
{
public:
    explicit MigrateTask(const MigrateStartEvent& start) : m_start(start) {}
    MigrateTask(const MigrateTask& other) : Zelk::Features::NonAssignable(), Zelk::OS::Task(), m_start(other.m_start) {}

    bool equals(const Zelk::OS::Task& other) const override;
    bool process(Zelk::OS::Environment& environment) override;
    MigrateTask* clone() const override { return new MigrateTask(*this); }

private:
    struct Run
    {
        const MigrateStartEvent* start;
        Zelk::OS::Environment* environment;
    };
    static void run(void* argument);

    MigrateStartEvent m_start;
};

} // namespace PVN
