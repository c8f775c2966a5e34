// What the filter editor's editing offers to the side panels' and the palette's events: a component made at a
// workspace point, the shown group made unique, and a custom class's change, each one undo step. The editing
// area implements it. UI thread only.
#pragma once

#include "Zelk_UI/Geometry.h"

#include <string>

namespace PVNLib
{
class CustomClassDefinition;
class FilterItem;
} // namespace PVNLib

namespace PVN
{

class EditorComponentCommands
{
public:
    virtual ~EditorComponentCommands() = default;

    // A component of the class at the workspace point (workspace coordinates), in every instance of the shown
    // group, joined by its default connection to what lies under the point.
    virtual void create_component(const std::wstring& class_name, const Zelk::NativePoint& point) = 0;
    virtual void make_group_unique() = 0;
    virtual void change_custom_class(PVNLib::FilterItem& item, const PVNLib::CustomClassDefinition& old_definition,
                                     const PVNLib::CustomClassDefinition& new_definition,
                                     bool affects_controls_order) = 0;
};

} // namespace PVN
