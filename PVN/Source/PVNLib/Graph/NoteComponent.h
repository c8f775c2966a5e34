// The note: a non-rendering component that carries a multi-line text per language in the filter file.
#pragma once

#include "PVNLib/Graph/FilterComponent.h"

#include "Zelk_Core/Languages.h"

namespace PVNLib
{

class NoteComponent : public NonRenderableComponent, public virtual Zelk::Features::NonCopyable
{
public:
    explicit NoteComponent(ComponentManager* manager);
    ~NoteComponent() override;

    const ClassInfo& get_class_info() const override { return get_class_info_static(); }
    void on_property_created(Property& property) override {}

    void get_properties(PropertiesList& properties, uint32_t interface_id) const override;
    Property get_property(const std::wstring& name, uint32_t interface_id) const override;
    void set_property(const Property& property) override;

    // Reads the "text" parameter, "[br]" becoming CR LF; languages absent from the item keep their text.
    void fetch(FetchItemHolder& holder) override;
    // Writes the "text" parameter with every line break as "[br]".
    void store(StoreItemHolder& holder) const override;

    const Zelk::LocalizedString& get_text() const { return m_text; }

    static const ClassInfo& get_class_info_static();
    static void create_component_schema(Serialization::Schema& item);

private:
    // Line breaks are CR LF.
    Zelk::LocalizedString m_text;
};

} // namespace PVNLib
