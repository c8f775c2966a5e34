// The curve presets that ship with the program ("CurvePresets.xml", read once) and the thumbnails the
// application renders for them.
#pragma once

#include "Zelk_Core/Object.h"
#include "Zelk_Graphics/Bitmap.h"

#include <map>
#include <memory>
#include <string>

namespace PVNLib
{

namespace Serialization
{
class DataItem;
class Schema;
}

// Schema of the curve presets file: the index of presets and the items of every registered curve class.
std::unique_ptr<Serialization::Schema> create_curve_presets_schema();

class CurvePresetsCache : public Zelk::Features::NonCopyable
{
public:
    // Reads "CurvePresets.xml" from the folder; file and reading errors reach the caller.
    explicit CurvePresetsCache(const std::wstring& folder);
    ~CurvePresetsCache();

    const Serialization::DataItem& get_presets() const { return *m_presets; }
    const std::wstring& get_path() const { return m_path; }

    bool has_bitmap(const std::wstring& name) const { return m_bitmaps.count(name) != 0; }
    // ArgumentError "Bitmap '%ls' could not be found in curve presets cache." when absent.
    const Zelk::Graphics::BitmapRGB_U8& get_bitmap(const std::wstring& name) const;
    // Stores a copy; ArgumentError "Found duplicate bitmap '%ls' in curve presets cache." for a name present.
    void add_bitmap(const std::wstring& name, const Zelk::Graphics::BitmapRGB_U8& bitmap);

private:
    std::wstring m_path;
    std::unique_ptr<Serialization::DataItem> m_presets;
    std::map<std::wstring, std::unique_ptr<Zelk::Graphics::BitmapRGB_U8>> m_bitmaps;
};

} // namespace PVNLib
