// What the main window's source images area offers its other areas: the wait for a source image still being
// read. The source images area (BrowserImagesArea) implements it. UI thread only.
#pragma once

namespace PVN
{

class SourceImages
{
public:
    // Returns once no source image is being read.
    virtual void wait_for_load() = 0;

protected:
    ~SourceImages() = default;
};

} // namespace PVN
