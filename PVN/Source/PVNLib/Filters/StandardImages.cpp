// The ids of the standard preview images: eight built-in pictures, each opaque and transparent.
#include "PVNLib/Filters/StandardImages.h"

#include "Zelk_Core/Strings.h"

namespace PVN
{

namespace
{

constexpr std::array<StandardPicture, 8> PICTURES = {{{L"Lifesaver", L"1"},
                                                      {L"Garlic", L"2"},
                                                      {L"Milkshake", L"36"},
                                                      {L"Kingfisher", L"3"},
                                                      {L"Ladybug", L"4"},
                                                      {L"Lionfish", L"5"},
                                                      {L"Tree", L"6"},
                                                      {L"Window", L"7"}}};

// An id is the display name in upper case with a postfix.
std::set<std::wstring> build_ids()
{
    std::set<std::wstring> ids;
    for (const StandardPicture& picture : PICTURES)
    {
        const std::wstring name = Zelk::Strings::to_upper(std::wstring(picture.display_name));
        ids.insert(name + L"_OPAQUE");
        ids.insert(name + L"_TRANSPARENT");
    }
    return ids;
}

} // namespace

const std::array<StandardPicture, 8>& get_standard_pictures()
{
    return PICTURES;
}

const std::set<std::wstring>& get_standard_image_ids()
{
    // Local statics are initialised once, also when several threads arrive together.
    static const std::set<std::wstring> ids = build_ids();
    return ids;
}

namespace
{

// The ids are built when the program starts, before its main operation.
[[maybe_unused]] const bool s_ids_built = (get_standard_image_ids(), true);

} // namespace

bool is_standard_image(const std::wstring& id)
{
    return get_standard_image_ids().count(id) != 0;
}

std::wstring get_default_standard_image_id()
{
    return L"LIFESAVER_OPAQUE";
}

} // namespace PVN
