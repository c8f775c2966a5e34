#pragma once

// The names of a schema's order sequence (its unique children or its parameters) as plain strings, for comparisons.

#include "PVNLib/Core/Serialization.h"

#include <string>
#include <vector>

namespace ParvaneTest
{

inline std::vector<std::wstring> names_of(const PVNLib::Serialization::Schema::NameOrder& order)
{
    return {order.begin(), order.end()};
}

} // namespace ParvaneTest
