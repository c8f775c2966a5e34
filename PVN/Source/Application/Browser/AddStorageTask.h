// The task "add_storage": adds the new storage folder and loads its filters in one step, tells the
// user-interface thread how it ended, and removes itself. An environment holds at most one.
#pragma once

#include "Application/Browser/UserFolderEvents.h"

#include "Zelk_Core/Environment.h"

namespace PVN
{

class AddStorageTask : public Zelk::OS::Task, public virtual Zelk::Features::NonAssignable
{
public:
    explicit AddStorageTask(const AddStorageStartEvent& start) : m_start(start) {}
    AddStorageTask(const AddStorageTask& other)
        : Zelk::Features::NonAssignable(), Zelk::OS::Task(), m_start(other.m_start)
    {
    }

    bool equals(const Zelk::OS::Task& other) const override;
    bool process(Zelk::OS::Environment& environment) override;
    AddStorageTask* clone() const override { return new AddStorageTask(*this); }

private:
    struct Run
    {
        const AddStorageStartEvent* start;
        Zelk::OS::Environment* environment;
    };
    static void run(void* argument);

    AddStorageStartEvent m_start;
};

} // namespace PVN
