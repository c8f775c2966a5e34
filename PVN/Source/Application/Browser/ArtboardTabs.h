// What the main window's artboards area offers its other areas: whether artboards wait to open in tabs (for a
// source image being read), and their opening. The artboards area (BrowserArtboardsArea) implements it. UI thread
// only.
#pragma once

namespace PVN
{

class ArtboardTabs
{
public:
    // Artboards wait to open in tabs until the source image being read is there.
    virtual bool waits_to_open() const = 0;
    // Opens the artboards that wait, as they were asked for (the project's own tabs, the one made active).
    virtual void open_waiting_artboards() = 0;

protected:
    ~ArtboardTabs() = default;
};

} // namespace PVN
