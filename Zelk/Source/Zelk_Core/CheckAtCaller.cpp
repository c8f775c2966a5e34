#include "Zelk_Core/CheckAtCaller.h"

#include "Zelk_Core/Exception.h"

namespace Zelk::Helpers
{

void raise_check_failed_at(const char* condition, const std::wstring& message, const char* function,
                           const char* source_name, CallerPlace where)
{
    raise_check_failed(condition, message, function, source_name, where.line());
}

void raise_check_failed_here(const char* condition, const std::wstring& message, const char* function,
                             CallerPlace where)
{
    raise_check_failed(condition, message, function, where.file_name(), where.line());
}

} // namespace Zelk::Helpers
