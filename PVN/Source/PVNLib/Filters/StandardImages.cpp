// The ids of the standard preview images: eight built-in pictures, each opaque and transparent.
#include "PVNLib/Filters/StandardImages.h"

namespace PVN
{

namespace
{

// The pictures in table order; an id is the display name in upper case with a postfix.
constexpr const wchar_t* PICTURES[] = {L"LIFESAVER", L"GARLIC",   L"MILKSHAKE", L"KINGFISHER",
                                       L"LADYBUG",   L"LIONFISH", L"TREE",      L"WINDOW"};

std::set<std::wstring> build_ids()
{
    std::set<std::wstring> ids;
    for (const wchar_t* picture : PICTURES)
    {
        ids.insert(std::wstring(picture) + L"_OPAQUE");
        ids.insert(std::wstring(picture) + L"_TRANSPARENT");
    }
    return ids;
}

} // namespace

const std::set<std::wstring>& get_standard_image_ids()
{
    // Local statics are initialised once, also when several threads arrive together.
    static const std::set<std::wstring> ids = build_ids();
    return ids;
}

bool is_standard_image(const std::wstring& id)
{
    return get_standard_image_ids().count(id) != 0;
}

std::wstring get_default_standard_image_id()
{
    return L"LIFESAVER_OPAQUE";
}

} // namespace PVN
