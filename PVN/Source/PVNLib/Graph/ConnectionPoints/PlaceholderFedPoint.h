// What a colour and a greyscale point share: a required point (flag 0x8) has no constant and, while nothing is
// connected, is fed by a placeholder component that it creates in its component manager, so that its owner
// always finds a map to sample. The placeholder follows the point's connections and visibility and goes with the
// point; an HDR point (flag 0x4) keeps values beyond 0..1.
#pragma once

#include "PVNLib/Graph/ConnectionPoint.h"

namespace PVNLib
{

class PlaceholderFedPoint : public ConnectionPoint
{
public:
    void release() override;
    void dispose() override;
    bool has_extended_values() const override { return m_is_hdr; }
    SamplableComponent* get_samplable_component() const override;
    // A required point with its placeholder has a samplable source.
    bool has_samplable_source() const override;
    RenderableComponent* get_connected_component() const override;
    bool has_connected_component() const override;

    bool is_hdr() const { return m_is_hdr; }
    bool has_placeholder() const { return m_warning_component != nullptr; }
    RenderableComponent* get_placeholder() const { return m_warning_component; }

protected:
    PlaceholderFedPoint(ComponentManager* manager, const std::wstring& name, const std::wstring& caption, uint32_t type,
                        uint32_t flags, uint32_t group_interface, RenderableComponent* owner);

    void on_connection_changed() override;
    void on_visibility_changed() override;

    // The class of the placeholder component.
    virtual const wchar_t* get_placeholder_class() const = 0;
    // Creates the placeholder unless the point supplies itself.
    void create_placeholder();
    // Makes the point required or not: its flag, and the placeholder created or removed.
    void switch_required(bool required);
    // Switches the HDR flag; false when it already had the value.
    bool switch_hdr(bool hdr);
    // RuntimeError "Remapper settings are available for non-required connection points only." while required.
    void check_remapper_available() const;
    // The read-only marker that stands for the value of a required point: one look with its placeholder, another
    // without.
    Property make_placeholder_marker(const std::wstring& name, uint32_t interface_id) const;

    RenderableComponent* m_warning_component = nullptr;
    bool m_is_hdr = false;
    bool m_is_required = false;
};

} // namespace PVNLib
