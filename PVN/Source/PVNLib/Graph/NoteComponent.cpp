/*
 * Holds one text per language and moves it between three places: the property used for editing,
 * the member with CR LF line breaks, and the stored parameter, in which a break is written as a
 * mark. fetch and store convert between the last two, language by language, while the property
 * carries the text as it is. Property names other than the text's go on to FilterItem.
 */
#include "PVNLib/Graph/NoteComponent.h"

#include "PVNLib/Core/Serialization.h"
#include "PVNLib/Graph/ClassInfo.h"
#include "PVNLib/Graph/ComponentRegistrar.h"

namespace PVNLib
{

namespace
{

const wchar_t* const TEXT_PROPERTY = L"Text";
const wchar_t* const TEXT_PARAMETER = L"text";
const wchar_t* const LINE_BREAK_MARK = L"[br]";

// Copies the stretches between marks and puts CR LF in place of each mark, so "a[br]b" becomes a,
// CR, LF, b. The append after the loop adds what follows the last mark, which also covers a text
// without marks.
std::wstring marks_to_line_breaks(const std::wstring& text)
{
    std::wstring result;
    result.reserve(text.size());
    const std::wstring mark = LINE_BREAK_MARK;
    std::size_t position = 0;
    for (;;)
    {
        const std::size_t found = text.find(mark, position);
        if (found == std::wstring::npos)
            break;
        result.append(text, position, found - position);
        result += L"\r\n";
        position = found + mark.size();
    }
    result.append(text, position, std::wstring::npos);
    return result;
}

std::wstring line_breaks_to_marks(const std::wstring& text)
{
    std::wstring result;
    result.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i)
    {
        const wchar_t c = text[i];
        // The pair must be tested before the single characters, or one CR LF would give two marks.
        // A lone CR or LF gives a mark too, so it comes back from fetch as CR LF.
        if (c == L'\r' && i + 1 < text.size() && text[i + 1] == L'\n')
        {
            result += LINE_BREAK_MARK;
            ++i;
        }
        else if (c == L'\r' || c == L'\n')
            result += LINE_BREAK_MARK;
        else
            result += c;
    }
    return result;
}

} // namespace

NoteComponent::NoteComponent(ComponentManager* manager) : NonRenderableComponent(manager), m_text(L"Note Text")
{
}

NoteComponent::~NoteComponent()
{
    prepare_destruction();
}

const ClassInfo& NoteComponent::get_class_info_static()
{
    static const ClassInfo info(L"Note", L"Note", L"Advanced", PLACEMENT_OTHERS, true, CLASS_TYPE_NON_RENDERABLE,
                                CLASS_DOMAIN_NORMAL, 1, 0, 0, false);
    return info;
}

void NoteComponent::create_component_schema(Serialization::Schema& item)
{
    item.add_parameter(L"id", Serialization::TYPE_ID, Serialization::PARAMETER_REQUIRED);
    item.add_parameter(TEXT_PARAMETER, Serialization::TYPE_STRING, Serialization::PARAMETER_REQUIRED);
}

void NoteComponent::get_properties(PropertiesList& properties, uint32_t interface_id) const
{
    properties.push_back(get_property(TEXT_PROPERTY, get_property_interface_id(interface_id, 1)));
    FilterItem::get_properties(properties, interface_id);
}

Property NoteComponent::get_property(const std::wstring& name, uint32_t interface_id) const
{
    if (name != TEXT_PROPERTY)
        return FilterItem::get_property(name, interface_id);
    // Property takes its component by non-const reference, hence the cast in a const method.
    Property property(const_cast<NoteComponent&>(*this), TEXT_PROPERTY, TEXT_PROPERTY, PROPERTY_LOCALIZED_TEXT, 8,
                      interface_id, false);
    property.set_localized_text(m_text);
    property.set_enabled(true);
    return property;
}

void NoteComponent::set_property(const Property& property)
{
    if (property.get_name() != TEXT_PROPERTY)
    {
        FilterItem::set_property(property);
        return;
    }
    m_text = property.get_localized_text();
}

void NoteComponent::fetch(FetchItemHolder& holder)
{
    const Serialization::DataParameter& parameter = holder.get_item().get_parameter(TEXT_PARAMETER);
    for (const auto& [code, value] : parameter.get_string().get_values())
        m_text.set_value(marks_to_line_breaks(value), code);
    NonRenderableComponent::fetch(holder);
}

void NoteComponent::store(StoreItemHolder& holder) const
{
    NonRenderableComponent::store(holder);
    // A separate text is built so that m_text keeps its CR LF breaks.
    Zelk::LocalizedString text;
    for (const auto& [code, value] : m_text.get_values())
        text.set_value(line_breaks_to_marks(value), code);
    holder.get_item().add_parameter(Serialization::TYPE_STRING, TEXT_PARAMETER).set_string(text);
}

namespace
{
const bool registered = NonrenderableComponentRegistrar<NoteComponent>::register_class();
}

} // namespace PVNLib
