// The exception of the window layer for every failure that is not a failed platform call.
#pragma once

#include <stdexcept>

namespace Zelk
{

class CocoaRuntimeError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

} // namespace Zelk
