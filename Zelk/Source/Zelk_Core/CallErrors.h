// Errors of failed platform calls that report an OS status.
#pragma once

#include <cstdint>
#include <string>

#include "Zelk_Core/Exception.h"

namespace Zelk
{

// A failed system or string-service call with a 32-bit OS status (0 when the call gives none).
// Message: the call, " failed", the status with its name and comment when not 0, then ".".
class CarbonCallError : public Exception
{
public:
    explicit CarbonCallError(const std::wstring& call, std::int32_t status = 0);

    const std::wstring& get_call() const { return m_call; }
    std::int32_t get_status() const { return m_status; }

    CarbonCallError* clone() const override { return new CarbonCallError(*this); }
    [[noreturn]] void raise() const override { throw CarbonCallError(*this); }

private:
    std::wstring m_call;
    std::int32_t m_status;
};

// A failed event-service call with a 16-bit OS error (0 when none).
class AppleCallError : public Exception
{
public:
    explicit AppleCallError(const std::wstring& call, std::int16_t status = 0);

    const std::wstring& get_call() const { return m_call; }
    std::int16_t get_status() const { return m_status; }

    AppleCallError* clone() const override { return new AppleCallError(*this); }
    [[noreturn]] void raise() const override { throw AppleCallError(*this); }

private:
    std::wstring m_call;
    std::int16_t m_status;
};

namespace Platform
{

// Symbolic name and short description of an OS status; "<unknown>" and "Unknown status" for
// a status not in the table.
const char* get_os_status_name(std::int32_t status);
const char* get_os_status_comment(std::int32_t status);

} // namespace Platform

} // namespace Zelk
