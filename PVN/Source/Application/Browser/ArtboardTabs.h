// What the main window's artboards area offers its other areas: whether artboards wait to open in tabs (for a
// source image being read), their opening, and the artboard of a tab activated or closed. The artboards area (BrowserArtboardsArea) implements it. UI thread
// only.
#pragma once

namespace PVN
{

class Document;

class ArtboardTabs
{
public:
    // Artboards wait to open in tabs until the source image being read is there.
    virtual bool waits_to_open() const = 0;
    // Opens the artboards that wait, as they were asked for (the project's own tabs, the one made active).
    virtual void open_waiting_artboards() = 0;
    // The activated tab's artboard is the project's selected one and the list's selected row.
    virtual void note_active_artboard(const Document& document) = 0;
    // The closed tab's artboard has no tab any more.
    virtual void forget_artboard_tab(Document& document) = 0;

protected:
    ~ArtboardTabs() = default;
};

} // namespace PVN
