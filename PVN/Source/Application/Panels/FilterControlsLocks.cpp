#include "Application/Panels/FilterControls.h"

#include "Application/Panels/FilterControlsParts.h"
#include "Application/Services/FilterStorageVisual.h"
#include "Application/Panels/PanelLock.h"
#include "Application/Editors/MapControlValueConversion.h"
#include "Application/Panels/FilterControlsLayout.h"
#include "Application/Panels/MapRows.h"
#include "Application/Panels/RandomizePanel.h"
#include "Application/Services/ApplicationResources.h"

#include "Controls/EditCommands.h"
#include "Controls/Lists/ScrollBox.h"
#include "Controls/SystemColors.h"
#include "Controls/Widgets/Bevel.h"
#include "Controls/Widgets/ColorControl.h"
#include "Controls/Widgets/ColorMapControl.h"
#include "Controls/Widgets/GrayscaleMapControl.h"
#include "Controls/Widgets/Label.h"
#include "Controls/Widgets/LockedControl.h"
#include "Controls/Widgets/NumericEdit.h"
#include "Controls/Widgets/Panel.h"
#include "Controls/Widgets/PushButton.h"
#include "Controls/Widgets/SpinNumericEdit.h"
#include "Controls/Widgets/ValueControl.h"

#include "PVNLib/Core/ControlValues.h"
#include "PVNLib/Filters/FilterInfo.h"
#include "PVNLib/Filters/LocksInfo.h"
#include "PVNLib/Graph/ComponentManager.h"
#include "PVNLib/Graph/Controls/ControlComponent.h"
#include "PVNLib/Graph/Map.h"
#include "PVNLib/Rendering/RenderingManager.h"

#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Strings.h"

#include <unordered_set>

namespace PVN
{

using namespace FilterControlsParts;
using Zelk::Events::make_invoke_adapter;
using Zelk::Strings::format;

// Locks ----------------------------------------------------------------------------------------------------------

Controls::LockedControl* FilterControls::make_lock(Controls::Control* parent)
{
    Controls::LockedControl* lock = make_panel_lock(parent, m_resources);
    lock->set_bounds({4, 0, 142, ROW_PITCH});
    return lock;
}

void FilterControls::set_row_name(Row& row)
{
    const std::wstring name =
        PVNLib::ControlComponent::get_name_property(*row.m_component).get_localized_string().get_value();
    if (name.empty())
    {
        // Three quarters of the way from the caption colour to red.
        const Controls::RGBColor caption = Controls::Utils::get_system_color(CAPTION_COLOR);
        const auto toward = [](std::uint8_t from, std::uint8_t to) {
            return static_cast<std::uint8_t>(std::lround(from + (to - from) * 0.75));
        };
        row.m_lock->set_text_color({toward(caption.red, 255), toward(caption.green, 0), toward(caption.blue, 0)});
        row.m_lock->set_text(L"Untitled");
    }
    else
    {
        row.m_lock->set_text_color_id(CAPTION_COLOR);
        row.m_lock->set_text(name);
    }
}

void FilterControls::apply_locks(const PVNLib::LocksInfo& locks)
{
    check_loaded();
    if (m_size_lock == nullptr)
        throw Zelk::StateError(L"Size lock control not initialized in FilterControls");
    muted(m_size_lock->change_event, [&] { m_size_lock->set_locked(locks.is_size_locked()); });
    muted(m_variation_lock->change_event, [&] { m_variation_lock->set_locked(locks.is_variation_locked()); });
    const PVNLib::ComponentManager& manager = m_thumbnail_manager->get_component_manager();
    locks.apply_locks(m_thumbnail_manager->get_component_manager());
    // A deletion changes the locks before the panel is rebuilt: the rows of the controls it removed wait for the
    // rebuild, and only the rows whose component the panel's copy still holds take their lock.
    std::unordered_set<const PVNLib::FilterComponent*> held;
    for (const auto& entry : manager.get_components())
        held.insert(entry.second);
    for (const auto& row : m_rows)
        if (held.count(row->m_component) != 0)
            muted(row->m_lock->change_event, [&] { row->m_lock->set_locked(row->m_component->is_locked()); });
}

void FilterControls::show_lock_menu(const Controls::ContextMenuEventArgs& args, std::uint32_t kind,
                                    const std::wstring& name)
{
    if (m_randomize_panel == nullptr)
        return;
    Controls::LockedControl* lock = nullptr;
    if (kind == 2)
        lock = find_row(args.sender).m_lock;
    else if (kind == 1)
        lock = m_variation_lock;
    else if (kind == 0)
        lock = m_size_lock;
    else
        return;
    m_randomize_panel->show_menu(Controls::context_menu_position(args, *lock), lock, name, kind);
}

void FilterControls::on_row_lock_context_menu(Controls::ContextMenuEventArgs& args)
{
    show_lock_menu(args, 2, find_row(dynamic_cast<Controls::Control*>(args.sender)).m_component->get_name());
}

void FilterControls::on_size_lock_context_menu(Controls::ContextMenuEventArgs& args)
{
    show_lock_menu(args, 0, L"");
}

void FilterControls::on_variation_lock_context_menu(Controls::ContextMenuEventArgs& args)
{
    show_lock_menu(args, 1, L"");
}

void FilterControls::on_row_lock_randomize(const Controls::ControlNotificationEventArgs& args)
{
    if (m_randomize_panel != nullptr)
        m_randomize_panel->randomize_item(
            2, find_row(dynamic_cast<Controls::Control*>(args.sender)).m_component->get_name());
}

void FilterControls::on_size_lock_randomize(const Controls::ControlNotificationEventArgs&)
{
    if (m_randomize_panel != nullptr)
        m_randomize_panel->randomize_item(0, L"");
}

void FilterControls::on_variation_lock_randomize(const Controls::ControlNotificationEventArgs&)
{
    if (m_randomize_panel != nullptr)
        m_randomize_panel->randomize_item(1, L"");
}


} // namespace PVN
