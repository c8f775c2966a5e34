#include "Application/Panels/ComponentInfoText.h"

#include "Controls/Workspace/FilterItemInfo.h"

#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Strings.h"

namespace PVN
{

namespace
{

[[noreturn]] void invalid_type(std::uint32_t type)
{
    throw Zelk::ArgumentError(Zelk::Strings::format(L"Invalid info area type value = %d", static_cast<int>(type)));
}

} // namespace

ComponentInfoText component_info_text(std::uint32_t type)
{
    switch (type)
    {
    case Controls::INFO_WARNINGS_INSIDE:
        return {L"Warnings Inside!",
                L"There are one or more warnings inside the group. To locate them, click this button:", L"Locate"};
    case Controls::INFO_INSTANCED_GROUP:
        return {L"Instanced Group",
                L"This group is instanced. Changing the contents of this group (but not the values or connections of "
                L"its inputs) will also change the contents of all other instances of this group. To detach this "
                L"group from instancing, click the button below.\n\nNote that instanced groups that are located "
                L"within other instanced groups cannot be detached.",
                L"Detach"};
    case Controls::INFO_CONTROL_CLASS_WARNING:
    case Controls::INFO_PARTICLE_ADAPTER_WARNING:
    case Controls::INFO_CROPPED_PARTICLE_WARNING:
        invalid_type(type);
    default:
        return {};
    }
}

ComponentInfoText connection_info_text(std::uint32_t type)
{
    switch (type)
    {
    case Controls::INFO_FILTER_CONTROLS:
    case Controls::INFO_WARNINGS_INSIDE:
    case Controls::INFO_INSTANCED_GROUP:
        invalid_type(type);
    case Controls::INFO_PARTICLE_ADAPTER_WARNING:
        return {CONNECTION_WARNING,
                L"Particle Adapter only makes sense when used with a component that outputs bounded image, such as "
                L"Image, Selection, Color Control, Grayscale Control or Frame - especially when they are used in a "
                L"subtree of a Particle input of a Bomber component.",
                L""};
    case Controls::INFO_CROPPED_PARTICLE_WARNING:
        return {CONNECTION_WARNING,
                L"The subtree of this Particle input includes size-independent components such as Image, Selection, "
                L"Frame, Color Control or Grayscale Control. This may result in unwanted particle cropping when the "
                L"global Size value is less than its maximum.\n\nTo prevent particle cropping, route this connection "
                L"through the Particle Adapter component and make sure that all 'XY Anchor' inputs of all components "
                L"in the subtree are set to 'Size (Default)'.",
                L""};
    default:
        return {CONNECTION_WARNING, L"", L""};
    }
}

std::wstring control_class_warning(const std::wstring& control_class, const std::wstring& input_type,
                                   const std::wstring& preferred_class)
{
    return Zelk::Strings::format(
        L"%ls controls are not the best way to control %ls inputs. This connection may result in non-intuitive "
        L"filter controls.\n\nIn Parvane, you can connect any control to any input and that will work. However, for "
        L"this connection, using %ls instead of %ls would be a better idea.",
        control_class.c_str(), input_type.c_str(), preferred_class.c_str(), control_class.c_str());
}

std::wstring range_warning(std::uint32_t incoming_low, std::uint32_t incoming_high, std::uint32_t low,
                           std::uint32_t high)
{
    const std::uint64_t shift = incoming_low == 0 ? 1 : 0;
    return Zelk::Strings::format(
        L"The incoming value range (%llu...%llu) exceeds the maximum range of this input (%llu...%llu). To fix this, "
        L"lower the Max Value of the IntSlider connected to this input, and if it uses remapping, check the remapper "
        L"settings as well. To see the incoming values, turn Use Remapping on.",
        static_cast<unsigned long long>(incoming_low + shift), static_cast<unsigned long long>(incoming_high + shift),
        static_cast<unsigned long long>(std::uint64_t(low) + 1),
        static_cast<unsigned long long>(std::uint64_t(high) + 1));
}

} // namespace PVN
