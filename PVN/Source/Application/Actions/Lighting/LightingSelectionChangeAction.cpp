#include "Application/Actions/Lighting/LightingSelectionChangeAction.h"

#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Strings.h"

namespace PVN
{

bool LightingSelectionChangeAction::can_merge(const BaseAction& next) const
{
    const auto* other = dynamic_cast<const LightingSelectionChangeAction*>(&next);
    return other != nullptr && other->m_old_selection == m_new_selection;
}

void LightingSelectionChangeAction::merge(const BaseAction& next)
{
    if (!can_merge(next))
        throw Zelk::StateError(
            Zelk::Strings::format(L"Cannot merge lighting selection change action with action of type %ls.",
                                  Zelk::describe_object(&next).c_str()));
    m_new_selection = Zelk::checked_cast<const LightingSelectionChangeAction>(&next)->m_new_selection;
}

} // namespace PVN
