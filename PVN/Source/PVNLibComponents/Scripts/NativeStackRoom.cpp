#include "PVNLibComponents/Scripts/NativeStackRoom.h"

#include <pthread.h>

namespace PVNLib
{

namespace
{

std::uintptr_t frame_address()
{
    return reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0));
}

} // namespace

NativeStackRoom::NativeStackRoom(std::size_t reserve)
{
    const std::uintptr_t here = frame_address();
    std::uintptr_t end = here > ASSUMED_STACK ? here - ASSUMED_STACK : 0;
    pthread_attr_t attributes;
    if (pthread_getattr_np(pthread_self(), &attributes) == 0)
    {
        void* low = nullptr;
        std::size_t size = 0;
        // The reported range leaves out the guard pages below a thread's stack.
        if (pthread_attr_getstack(&attributes, &low, &size) == 0 && low != nullptr && size > 0)
            end = reinterpret_cast<std::uintptr_t>(low);
        pthread_attr_destroy(&attributes);
    }
    // A frame already inside the reserve leaves no room at all.
    m_limit = end + reserve < here ? end + reserve : here + 1;
}

bool NativeStackRoom::has_room() const
{
    return frame_address() > m_limit;
}

} // namespace PVNLib
