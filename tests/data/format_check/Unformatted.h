// Two places the style writes otherwise: an attached brace and a missing space.
#pragma once

namespace Fixture
{

inline int half(int value) {
    return value/2;
}

} // namespace Fixture
