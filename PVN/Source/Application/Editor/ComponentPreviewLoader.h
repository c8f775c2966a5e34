// The 48-point preview picture of a component class for the filter editor's palette: "Components/<class>.bmp"
// (its "@2x" twin at double density) in the resources folder, its one-pixel frame moved towards the frame text
// colour. A class name can come from a filter's class file, so it never leaves the "Components" folder.
#pragma once

#include "Controls/BitmapWrapper.h"

#include <cstdint>
#include <list>
#include <memory>
#include <string>

namespace PVN
{

class ComponentPreviewLoader
{
public:
    static constexpr double FRAME_WEIGHT = 0.3;

    // The picture's path under the resources folder. Zelk::ArgumentError "Invalid component class name '%ls'."
    // for an empty name and for one holding "/", "\", NUL or "..".
    static std::wstring preview_path(const std::wstring& resources, const std::wstring& class_name);
    // Zelk::RuntimeError "Invalid preview bitmap dimensions for component %ls." for a picture other than 48 x 48
    // points; the reader's errors pass through. The caller releases the picture before it goes.
    static std::unique_ptr<Controls::BitmapWrapper> load(const std::wstring& resources, const std::wstring& class_name);
    // Blends the outermost pixels of a square picture towards the colour (red, green, blue bytes).
    static void frame(Controls::BitmapWrapper::PixelBitmap& bitmap, std::uint8_t red, std::uint8_t green,
                      std::uint8_t blue);
    // Releases and deletes every picture of the palette's list, each in turn, and empties it. A failing release
    // does not stop the others (nor the program): the first failure is raised once the list is empty.
    static void release_all(std::list<std::unique_ptr<Controls::BitmapWrapper>>& previews);
    // The palette's case folding, character by character.
    static std::wstring fold(const std::wstring& text);
};

} // namespace PVN
