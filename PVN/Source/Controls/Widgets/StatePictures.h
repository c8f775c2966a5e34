// The pictures of a drawn control that shows one picture per state (a picture button, a picture
// check box): a copy per state, loaded at the form's density, and the painting of the picture of
// a state at its own size or stretched over the control.
#pragma once

#include "Controls/BitmapWrapper.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Zelk
{
class GraphicsContext;
namespace IO
{
class Stream;
}
} // namespace Zelk

namespace Controls
{

class ChildControl;
class Region;

class StatePictures
{
public:
    // owner_class names the control in "Invalid state %i for <owner_class> %ls.".
    StatePictures(std::size_t count, const wchar_t* owner_class);

    // Zelk::ArgumentError for a state outside the pictures.
    void set(const ChildControl& owner, const BitmapWrapper::PixelBitmap& bitmap, std::int32_t state);
    void set_from_stream(const ChildControl& owner, Zelk::IO::Stream& stream, int scale, std::int32_t state);
    // The file's "@2x" twin on a double-density form when it exists, else the file itself.
    void load(const ChildControl& owner, const std::wstring& path, std::int32_t state);
    void clear();
    const BitmapWrapper::PixelBitmap* get(std::int32_t state) const;

    // Paints the picture of the state: at its own size (the rest filled with the dark colour 2000
    // unless transparent) or stretched over the control; a state without a picture fills the
    // region with colour 2000.
    void paint(const ChildControl& owner, Zelk::GraphicsContext& context, const Region& region, std::int32_t state,
               bool transparent, bool stretched) const;

private:
    void check_state(const ChildControl& owner, std::int32_t state) const;

    std::vector<std::unique_ptr<BitmapWrapper::PixelBitmap>> m_pictures;
    const wchar_t* m_owner_class;
};

} // namespace Controls
