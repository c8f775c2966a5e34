#include "Application/Dialogs/MessageBoxKinds.h"

#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Strings.h"

namespace PVN
{

namespace
{

struct Kind
{
    const wchar_t* affirmative;
    std::int32_t affirmative_code;
    const wchar_t* negative;
    std::int32_t negative_code;
};

const Kind KINDS[MessageBoxKinds::KIND_COUNT] = {
    {L"OK", MessageBoxKinds::RESULT_OK, nullptr, MessageBoxKinds::RESULT_OK},
    {L"OK", MessageBoxKinds::RESULT_OK, L"Cancel", MessageBoxKinds::RESULT_CANCEL},
    {L"Yes", MessageBoxKinds::RESULT_YES, L"No", MessageBoxKinds::RESULT_NO},
    {L"Continue", MessageBoxKinds::RESULT_CONTINUE, L"Cancel", MessageBoxKinds::RESULT_CANCEL},
    {L"Overwrite", MessageBoxKinds::RESULT_OVERWRITE, L"Cancel", MessageBoxKinds::RESULT_CANCEL},
    {L"Delete", MessageBoxKinds::RESULT_OK, L"Cancel", MessageBoxKinds::RESULT_CANCEL},
    {L"Save", MessageBoxKinds::RESULT_OK, L"Cancel", MessageBoxKinds::RESULT_CANCEL},
    {L"Import", MessageBoxKinds::RESULT_OK, L"Cancel", MessageBoxKinds::RESULT_CANCEL},
};

const Kind& kind_of(std::int32_t kind)
{
    if (!MessageBoxKinds::is_valid(kind))
        throw Zelk::ArgumentError(Zelk::Strings::format(L"Invalid message box kind %i.", kind));
    return KINDS[kind];
}

} // namespace

const wchar_t* MessageBoxKinds::get_affirmative_caption(std::int32_t kind)
{
    return kind_of(kind).affirmative;
}

std::int32_t MessageBoxKinds::get_affirmative_code(std::int32_t kind)
{
    return kind_of(kind).affirmative_code;
}

const wchar_t* MessageBoxKinds::get_negative_caption(std::int32_t kind)
{
    return kind_of(kind).negative;
}

std::int32_t MessageBoxKinds::get_negative_code(std::int32_t kind)
{
    return kind_of(kind).negative_code;
}

} // namespace PVN
