// Helpers shared by the sources of this module; not part of its interface.
#pragma once

#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Object.h"
#include "Zelk_Core/Strings.h"

#include <cerrno>
#include <cstdint>
#include <string>
#include <unistd.h>

namespace Zelk::IO::Detail
{

// Deletes an owned implementation object at its owner's disposal. An
// implementation that was never released (its owner is being destroyed while
// an exception unwinds) is disposed silently and marked released first.
template <class T>
void destroy_implementation(T*& implementation) noexcept
{
    T* object = implementation;
    implementation = nullptr;
    if (object == nullptr)
        return;
    object->dispose();
    if (object->get_release_count() == 0)
        object->Zelk::Object::release();
    delete object;
}

// Runs a system call again while it is interrupted by a signal.
template <class Call>
auto retry_on_interrupt(Call&& call)
{
    for (;;)
    {
        auto result = call();
        if (!(result == -1 && errno == EINTR))
            return result;
    }
}

// Descriptor as the address-formatted value some messages print with "%p".
inline const void* descriptor_as_pointer(int descriptor)
{
    return reinterpret_cast<const void*>(static_cast<std::intptr_t>(descriptor));
}

// Closes an open descriptor and marks it closed: the error code when the close failed, else 0. The
// descriptor is gone after close even when it reports an error, so a close is never retried.
inline int close_descriptor(int& descriptor)
{
    if (descriptor == -1)
        return 0;
    const int closing = descriptor;
    descriptor = -1;
    return ::close(closing) != 0 ? errno : 0;
}

// Closes an open descriptor and marks it closed, passing over a failure (disposal after an error).
inline void close_descriptor_silently(int& descriptor)
{
    if (descriptor != -1)
    {
        ::close(descriptor);
        descriptor = -1;
    }
}

// The descriptor of an open file; StateError once it was closed. `kind` names the file in the message.
inline int check_descriptor(int descriptor, const wchar_t* kind, const std::wstring& path)
{
    if (descriptor == -1)
        throw Zelk::StateError(
            Zelk::Strings::format(L"Internal file handle was released for %ls '%ls'.", kind, path.c_str()));
    return descriptor;
}

// Throws a call error with the given error code. Take the code from errno in
// the argument list: the message is formatted only here, since formatting may
// change errno.
template <class Error, class... Arguments>
[[noreturn]] void raise_call_error(int code, const wchar_t* message_format, Arguments... arguments)
{
    throw Error(Zelk::Strings::format(message_format, arguments...), code);
}

} // namespace Zelk::IO::Detail
