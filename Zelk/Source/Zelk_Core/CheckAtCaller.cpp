#include "Zelk_Core/CheckAtCaller.h"

#include "Zelk_Core/Exception.h"

namespace Zelk::Helpers
{

void raise_check_failed_at(const char* condition, const std::wstring& message, const char* function,
                           const char* source_name, std::source_location where)
{
    raise_check_failed(condition, message, function, source_name, static_cast<unsigned>(where.line()));
}

void raise_check_failed_here(const char* condition, const std::wstring& message, const char* function,
                             std::source_location where)
{
    raise_check_failed(condition, message, function, where.file_name(), static_cast<unsigned>(where.line()));
}

} // namespace Zelk::Helpers
