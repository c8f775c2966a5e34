// The five event handlers of one long operation of a window (progress, error, completion, progress window shown,
// cancellation), bound to the window's own methods for that operation. The set is registered with the
// environment when its operation starts and removed when the operation ends; each handler leaves only when it is
// registered, so removing the set twice, or for an operation that never started, is harmless.
#pragma once

#include "Application/Services/FileProcessingFormShowEvent.h"

#include "PVNLib/Imaging/FileProcessingCanceledEvent.h"
#include "PVNLib/Imaging/FileProcessingEvents.h"

#include "Zelk_Core/Environment.h"

#include <memory>
#include <vector>

namespace PVN
{

class OperationHandlerSet
{
public:
    template <class Owner>
    struct Methods
    {
        bool (Owner::*progress)(Zelk::OS::Environment&, const PVNLib::FileProcessingProcessEvent&);
        bool (Owner::*error)(Zelk::OS::Environment&, const PVNLib::FileProcessingErrorEvent&);
        bool (Owner::*complete)(Zelk::OS::Environment&, const PVNLib::FileProcessingCompleteEvent&);
        bool (Owner::*show_progress)(Zelk::OS::Environment&, const FileProcessingFormShowEvent&);
        bool (Owner::*cancelled)(Zelk::OS::Environment&, const PVNLib::FileProcessingCanceledEvent&);
    };

    template <class Owner>
    OperationHandlerSet(Owner* owner, const Methods<Owner>& methods)
    {
        add<PVNLib::FileProcessingProcessEvent>(owner, methods.progress);
        add<PVNLib::FileProcessingErrorEvent>(owner, methods.error);
        add<PVNLib::FileProcessingCompleteEvent>(owner, methods.complete);
        add<FileProcessingFormShowEvent>(owner, methods.show_progress);
        add<PVNLib::FileProcessingCanceledEvent>(owner, methods.cancelled);
    }

    void subscribe(Zelk::OS::Environment& environment) const;
    void unsubscribe(Zelk::OS::Environment& environment) const;
    // Whether any handler of the set is registered.
    bool is_subscribed(const Zelk::OS::Environment& environment) const;

private:
    template <class Event, class Owner>
    void add(Owner* owner, bool (Owner::*method)(Zelk::OS::Environment&, const Event&))
    {
        m_handlers.push_back(std::make_unique<Zelk::OS::MethodEventHandler<Event, Owner>>(method, owner));
    }

    std::vector<std::unique_ptr<Zelk::OS::EventHandler>> m_handlers;
};

} // namespace PVN
