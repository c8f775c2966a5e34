// What the main window's side pages area offers its other areas: a map control's picture still being read given
// up (before the storage it reads into goes). The side pages area (BrowserControlsArea) implements it. UI thread
// only.
#pragma once

namespace PVN
{

class MapImageLoads
{
public:
    virtual void drop_map_image_load() = 0;

protected:
    ~MapImageLoads() = default;
};

} // namespace PVN
