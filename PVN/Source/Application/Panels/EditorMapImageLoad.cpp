#include "Application/Panels/EditorMapImageLoad.h"

#include "PVNLib/Imaging/FileProcessingEvents.h"

#include "Zelk_Core/Environment.h"

namespace PVN
{

namespace
{

using CompleteHandler = Zelk::OS::MethodEventHandler<PVNLib::FileProcessingCompleteEvent, EditorMapImageLoad>;
using ProgressHandler = Zelk::OS::MethodEventHandler<PVNLib::FileProcessingProcessEvent, EditorMapImageLoad>;

} // namespace

EditorMapImageLoad::~EditorMapImageLoad()
{
    remove_handlers();
}

bool EditorMapImageLoad::on_map_image_loading_process(Zelk::OS::Environment&,
                                                      const PVNLib::FileProcessingProcessEvent& event)
{
    return take_progress(event);
}

bool EditorMapImageLoad::on_map_image_loading_complete(Zelk::OS::Environment&,
                                                       const PVNLib::FileProcessingCompleteEvent& event)
{
    return take_complete(event);
}

void EditorMapImageLoad::add_handlers(Zelk::OS::Environment& environment)
{
    environment.add_handler(CompleteHandler(&EditorMapImageLoad::on_map_image_loading_complete, this));
    environment.add_handler(ProgressHandler(&EditorMapImageLoad::on_map_image_loading_process, this));
}

void EditorMapImageLoad::remove_registered_handlers(Zelk::OS::Environment& environment)
{
    const CompleteHandler complete(&EditorMapImageLoad::on_map_image_loading_complete, this);
    if (environment.has_handler(complete))
        environment.remove_handler(complete);
    const ProgressHandler progress(&EditorMapImageLoad::on_map_image_loading_process, this);
    if (environment.has_handler(progress))
        environment.remove_handler(progress);
}

} // namespace PVN
