// The main window's load of a map control's image: its handlers of the storage's progress and completion
// events (and of a cancellation) run the steps every map image load shares (MapImageLoad).
#pragma once

#include "Application/Panels/MapImageLoad.h"

namespace PVN
{

class BrowserMapImageLoad : public MapImageLoad
{
public:
    explicit BrowserMapImageLoad(Zelk::OS::Environment& environment) : MapImageLoad(environment) {}
    ~BrowserMapImageLoad() override;
    BrowserMapImageLoad(const BrowserMapImageLoad&) = delete;
    BrowserMapImageLoad& operator=(const BrowserMapImageLoad&) = delete;

    bool on_load_image_progress(Zelk::OS::Environment& environment, const PVNLib::FileProcessingProcessEvent& event);
    bool on_load_image_complete(Zelk::OS::Environment& environment, const PVNLib::FileProcessingCompleteEvent& event);
    bool on_load_image_canceled(Zelk::OS::Environment& environment, const PVNLib::FileProcessingCanceledEvent& event);
    // The set's handlers leave the environment, each only when it is registered: calling it twice, or before a
    // load, is harmless; the next load registers them again.
    void unsubscribe_load_image_events() { remove_handlers(); }

private:
    void add_handlers(Zelk::OS::Environment& environment) override;
    void remove_registered_handlers(Zelk::OS::Environment& environment) override;
};

} // namespace PVN
