/*
 * Enforces release before destruction and builds the type names that the error messages use. A
 * derived destructor calls prepare_destruction, which looks at the release count: a released
 * object is disposed through a guarded call, while a live one is a critical error unless
 * Kernel::is_terminating() holds. ReleaseGuard releases its object at the end of a scope if that
 * has not happened yet. The object texts in the messages come from describe_object, which relies
 * on the demangled dynamic type name.
 */
#include "Zelk_Core/Object.h"

#include <cxxabi.h>

#include <cstdlib>

#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Kernel.h"
#include "Zelk_Core/Log.h"
#include "Zelk_Core/Strings.h"

namespace Zelk
{

namespace Mixins
{

TypeNameIdentifiable::~TypeNameIdentifiable() = default;

std::wstring TypeNameIdentifiable::get_type_name() const
{
    try
    {
        return Strings::widen(demangle_type_name(typeid(*this).name()));
    }
    catch (const std::bad_typeid&)
    {
        return L"null or invalid";
    }
    catch (...)
    {
        return L"invalid";
    }
}

TypeConvertible::~TypeConvertible() = default;

} // namespace Mixins

Object::~Object() = default;

void Object::release()
{
    ++m_release_count;
}

void Object::dispose()
{
}

namespace
{

void call_dispose(void* object)
{
    static_cast<Object*>(object)->dispose();
}

} // namespace

// A virtual call made while a destructor runs reaches only that destructor's class and its bases,
// so dispose and the type name in the messages belong to the class whose destructor called this.
void Object::prepare_destruction()
{
    if (m_release_count != 0 || Kernel::is_terminating())
    {
        Exception* error = nullptr;
        if (Kernel::guarded_call(&call_dispose, this, &error))
            return;
        delete error;
        Kernel::raise_critical_error(L"Destructor for object " + describe_object(this) + L" failed.");
    }
    Kernel::raise_critical_error(L"Object " + describe_object(this) + L" was not released before destruction.");
}

ReleaseGuard::~ReleaseGuard()
{
    if (m_object == nullptr || m_object->get_release_count() != 0)
        return;
    try
    {
        m_object->release();
    }
    catch (const Exception& error)
    {
        Kernel::report_exception(error);
    }
}

void ReleaseGuard::release()
{
    Object* object = m_object;
    // Cleared before the call, so that a release that throws is not tried again by the destructor.
    // Call this method at most once, as the pointer is null afterwards.
    m_object = nullptr;
    object->release();
}

std::string demangle_type_name(const char* mangled_name)
{
    if (mangled_name == nullptr)
        return std::string();
    int status = 0;
    // The returned buffer is allocated with malloc and belongs to the caller, so both paths free
    // it; free accepts null.
    char* demangled = abi::__cxa_demangle(mangled_name, nullptr, nullptr, &status);
    if (demangled == nullptr || status != 0)
    {
        std::free(demangled);
        return mangled_name;
    }
    std::string result(demangled);
    std::free(demangled);
    return result;
}

std::wstring describe_object(const Mixins::TypeConvertible* object)
{
    const void* address = object;
    if (object == nullptr)
        return Strings::format(L"<null or invalid>@%p", address);
    try
    {
        return Strings::format(L"<%ls>@%p", object->get_type_name().c_str(), address);
    }
    catch (...)
    {
        return Strings::format(L"<invalid object>@%p", address);
    }
}

void raise_type_cast_error(const Mixins::TypeConvertible* object, const char* wanted_type_name)
{
    throw TypeCastError(Strings::format(L"Cannot cast from <%ls*>@%p to <%hs>.", object->get_type_name().c_str(),
                                        static_cast<const void*>(object), wanted_type_name));
}

} // namespace Zelk
