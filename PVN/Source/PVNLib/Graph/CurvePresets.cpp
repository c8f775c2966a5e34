/*
 * Builds the schema of the presets file from the registered curve classes, reads the file through
 * it once on construction, and then serves the parsed data along with bitmaps that callers add by
 * name. The curve classes must be registered before a cache is constructed, because the schema
 * takes in only those present at that moment.
 */
#include "PVNLib/Graph/CurvePresets.h"

#include "PVNLib/Core/Serialization.h"
#include "PVNLib/Graph/ClassInfo.h"
#include "PVNLib/Graph/ComponentRegistry.h"

#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Strings.h"
#include "Zelk_IO/File.h"
#include "Zelk_IO/Utils.h"

namespace PVNLib
{

std::unique_ptr<Serialization::Schema> create_curve_presets_schema()
{
    using namespace Serialization;
    auto root = std::make_unique<Schema>(L"CurvePresets", ITEM_REQUIRED_UNIQUE);
    Schema& preset = root->add_item(L"Index", ITEM_REQUIRED_UNIQUE).add_item(L"CurvePreset", ITEM_NORMAL);
    preset.add_parameter(L"id", TYPE_ID, PARAMETER_REQUIRED);
    preset.add_parameter(L"source", TYPE_ID, PARAMETER_REQUIRED);
    preset.add_item(L"Name", ITEM_REQUIRED_UNIQUE).add_parameter(L"value", TYPE_STRING, PARAMETER_REQUIRED);

    // The preset curves: the component items of every curve class, in class-name order.
    for (const auto& [class_name, functions] : get_component_class_registry().get_entries())
    {
        // Both functions are called below, so an entry lacking either is passed over.
        if (functions.create_component_schema == nullptr || functions.get_class_info_static == nullptr)
            continue;
        if (functions.get_class_info_static().get_class_type() != CLASS_TYPE_CURVE)
            continue;
        // The class items are added to the root, beside "Index" and not inside it.
        functions.create_component_schema(*root);
    }
    return root;
}

CurvePresetsCache::CurvePresetsCache(const std::wstring& folder)
    : m_path(Zelk::IO::combine_path(folder, L"CurvePresets.xml"))
{
    Zelk::IO::File file(m_path, Zelk::IO::File::mode_read);
    Zelk::DeferredException deferred;
    // Deferring a read error lets the file be released first; the error is then raised and no
    // cache object comes into being.
    deferred.run([&] {
        const std::unique_ptr<Serialization::Schema> schema = create_curve_presets_schema();
        Serialization::XMLSerializer serializer(*schema);
        m_presets = serializer.read(file, false);
    });
    deferred.run([&] { file.release(); });
    deferred.raise_if_any();
}

// Defined here because the header only forward-declares DataItem, and unique_ptr needs the
// complete type to delete it.
CurvePresetsCache::~CurvePresetsCache() = default;

const Zelk::Graphics::BitmapRGB_U8& CurvePresetsCache::get_bitmap(const std::wstring& name) const
{
    const auto found = m_bitmaps.find(name);
    if (found == m_bitmaps.end())
        throw Zelk::ArgumentError(
            Zelk::Strings::format(L"Bitmap '%ls' could not be found in curve presets cache.", name.c_str()));
    // The reference stays valid as long as the cache does, since entries are neither removed nor
    // replaced.
    return *found->second;
}

void CurvePresetsCache::add_bitmap(const std::wstring& name, const Zelk::Graphics::BitmapRGB_U8& bitmap)
{
    if (has_bitmap(name))
        throw Zelk::ArgumentError(
            Zelk::Strings::format(L"Found duplicate bitmap '%ls' in curve presets cache.", name.c_str()));
    // Copied before the map is touched, so a failed copy leaves no empty entry under the name.
    auto copy = std::make_unique<Zelk::Graphics::BitmapRGB_U8>(bitmap);
    m_bitmaps.emplace(name, std::move(copy));
}

} // namespace PVNLib
