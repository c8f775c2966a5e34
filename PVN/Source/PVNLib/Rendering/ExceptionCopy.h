#pragma once

#include "Zelk_Core/Exception.h"

#include <memory>

namespace PVNLib
{

// An owned exception that travels in a copied event: every copy holds its own clone.
class ExceptionCopy
{
public:
    ExceptionCopy() = default;
    explicit ExceptionCopy(const Zelk::Exception* exception) : m_exception(exception ? exception->clone() : nullptr) {}
    ExceptionCopy(const ExceptionCopy& other) : ExceptionCopy(other.get()) {}
    ExceptionCopy& operator=(const ExceptionCopy& other)
    {
        if (this != &other)
            m_exception.reset(other.m_exception ? other.m_exception->clone() : nullptr);
        return *this;
    }

    const Zelk::Exception* get() const { return m_exception.get(); }
    explicit operator bool() const { return m_exception != nullptr; }

private:
    std::unique_ptr<Zelk::Exception> m_exception;
};

} // namespace PVNLib
