// Releases a member of a larger object so that nothing reaches it half released.
#pragma once

#include "Zelk_Core/Exception.h"

#include <memory>
#include <utility>

namespace PVN
{

// Runs the member's release under `deferred`, after taking it out of its place.
template <class Member>
void release_member(Zelk::DeferredException& deferred, std::unique_ptr<Member>& member)
{
    deferred.run([&] {
        if (!member)
            return;
        // Null first, so that nothing reaches a half-released member.
        std::unique_ptr<Member> released = std::move(member);
        released->release();
    });
}

} // namespace PVN
