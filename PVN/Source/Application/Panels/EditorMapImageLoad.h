// The filter editor's load of a map control's image: its handlers of the storage's progress and completion
// events run the steps every map image load shares (MapImageLoad).
#pragma once

#include "Application/Panels/MapImageLoad.h"

namespace PVN
{

class EditorMapImageLoad : public MapImageLoad
{
public:
    explicit EditorMapImageLoad(Zelk::OS::Environment& environment) : MapImageLoad(environment) {}
    ~EditorMapImageLoad() override;
    EditorMapImageLoad(const EditorMapImageLoad&) = delete;
    EditorMapImageLoad& operator=(const EditorMapImageLoad&) = delete;

    bool on_map_image_loading_process(Zelk::OS::Environment& environment,
                                      const PVNLib::FileProcessingProcessEvent& event);
    bool on_map_image_loading_complete(Zelk::OS::Environment& environment,
                                       const PVNLib::FileProcessingCompleteEvent& event);

private:
    void add_handlers(Zelk::OS::Environment& environment) override;
    void remove_registered_handlers(Zelk::OS::Environment& environment) override;
};

} // namespace PVN
