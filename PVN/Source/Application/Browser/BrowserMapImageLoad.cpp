/*
 * Ties a map image load to the events of its environment. The three callbacks take only what they
 * need from their event and hand it to the base class's matching step, whose result they return as
 * the handler's answer. Registering and removing are overrides that the base class drives, and
 * both must name the same method and object pairs.
 */
#include "Application/Browser/BrowserMapImageLoad.h"

#include "PVNLib/Imaging/FileProcessingCanceledEvent.h"
#include "PVNLib/Imaging/FileProcessingEvents.h"

#include "Zelk_Core/Environment.h"

namespace PVN
{

namespace
{

using CompleteHandler = Zelk::OS::MethodEventHandler<PVNLib::FileProcessingCompleteEvent, BrowserMapImageLoad>;
using ProgressHandler = Zelk::OS::MethodEventHandler<PVNLib::FileProcessingProcessEvent, BrowserMapImageLoad>;
using CanceledHandler = Zelk::OS::MethodEventHandler<PVNLib::FileProcessingCanceledEvent, BrowserMapImageLoad>;

} // namespace

// The handlers hold a plain pointer to this object, so they have to leave the environment before
// it is gone. It is done here and not left to the base destructor, because a virtual call made
// there no longer reaches this class's remove_registered_handlers.
BrowserMapImageLoad::~BrowserMapImageLoad()
{
    unsubscribe_load_image_events();
}

bool BrowserMapImageLoad::on_load_image_progress(Zelk::OS::Environment&,
                                                 const PVNLib::FileProcessingProcessEvent& event)
{
    return take_progress(event);
}

bool BrowserMapImageLoad::on_load_image_complete(Zelk::OS::Environment&,
                                                 const PVNLib::FileProcessingCompleteEvent& event)
{
    return take_complete(event);
}

bool BrowserMapImageLoad::on_load_image_canceled(Zelk::OS::Environment&, const PVNLib::FileProcessingCanceledEvent&)
{
    return take_canceled();
}

void BrowserMapImageLoad::add_handlers(Zelk::OS::Environment& environment)
{
    environment.add_handler(CompleteHandler(&BrowserMapImageLoad::on_load_image_complete, this));
    environment.add_handler(ProgressHandler(&BrowserMapImageLoad::on_load_image_progress, this));
    environment.add_handler(CanceledHandler(&BrowserMapImageLoad::on_load_image_canceled, this));
}

void BrowserMapImageLoad::remove_registered_handlers(Zelk::OS::Environment& environment)
{
    // A fresh handler built from the same method and object stands for the one added earlier, so
    // no registered handler has to be kept as a field. A handler type added to add_handlers needs
    // its own block here.
    const CompleteHandler complete(&BrowserMapImageLoad::on_load_image_complete, this);
    if (environment.has_handler(complete))
        environment.remove_handler(complete);
    const ProgressHandler progress(&BrowserMapImageLoad::on_load_image_progress, this);
    if (environment.has_handler(progress))
        environment.remove_handler(progress);
    const CanceledHandler canceled(&BrowserMapImageLoad::on_load_image_canceled, this);
    if (environment.has_handler(canceled))
        environment.remove_handler(canceled);
}

} // namespace PVN
