// The signal that abandons a render because another thread holds one of its blocks or cells; deliberately no
// framework exception, so clean-up code lets it pass.
#pragma once

namespace PVNLib
{

class RenderingSkipped
{
};

} // namespace PVNLib
