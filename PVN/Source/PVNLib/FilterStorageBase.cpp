// Events of the filter storages.
#include "PVNLib/FilterStorageBase.h"

#include "PVNLib/LibraryFilterInfo.h"

#include <climits>
#include <cwctype>

namespace PVNLib
{

FilterStorageBase::FilterStorageBase(Zelk::OS::Environment& environment) : m_environment(environment)
{
    // A handler made later from the same method and object compares equal to this one, which is
    // how unregister_search_handler finds it again.
    m_environment.add_handler(SearchCompleteHandler(&FilterStorageBase::handle_search_complete, this));
}

FilterStorageBase::~FilterStorageBase()
{
    prepare_destruction();
    m_reloaded.unbind();
    m_remove_filter.unbind();
    m_move_filter.unbind();
    m_show_message.unbind();
}

// Asks before removing, because both release and dispose come here and the second call finds no
// handler left.
void FilterStorageBase::unregister_search_handler()
{
    const SearchCompleteHandler handler(&FilterStorageBase::handle_search_complete, this);
    if (m_environment.has_handler(handler))
        m_environment.remove_handler(handler);
}

bool FilterStorageBase::handle_search_complete(Zelk::OS::Environment&, SearchCompleteEvent& event)
{
    on_search_complete(event.get_query(), event.get_results());
    return true;
}

// Digits at the start make the hit a library id and what follows them is ignored: " 12abc" gives
// library filter 12. Without a digit after the optional sign, as in "abc", "-x" or an empty hit,
// the whole text, white space and sign included, goes to find_filter.
FilterInfo* FilterStorageBase::resolve_search_hit(const std::wstring& hit) const
{
    // A decimal integer at the start, after white space and a sign, as the C library scans "%d".
    size_t position = 0;
    while (position < hit.size() && std::iswspace(static_cast<wint_t>(hit[position])))
        ++position;
    bool negative = false;
    if (position < hit.size() && (hit[position] == L'+' || hit[position] == L'-'))
        negative = hit[position++] == L'-';
    if (position >= hit.size() || hit[position] < L'0' || hit[position] > L'9')
        return find_filter(hit);
    int64_t value = 0;
    for (; position < hit.size() && hit[position] >= L'0' && hit[position] <= L'9'; ++position)
    {
        value = value * 10 + (hit[position] - L'0');
        // One more than INT_MAX passes here because -2147483648 is still a valid id. Testing after
        // each digit also keeps a long run of digits from overflowing the 64-bit value.
        if (value > static_cast<int64_t>(INT_MAX) + 1)
            return nullptr; // no library id is that large
    }
    value = negative ? -value : value;
    // Refuses 2147483648 without a minus sign, which the loop let through.
    if (value > INT_MAX)
        return nullptr;
    return get_library_filter(static_cast<int32_t>(value));
}

// The search handler goes first, so that no search result reaches the storage while its events are
// being unbound; the base call comes last.
void FilterStorageBase::release()
{
    unregister_search_handler();
    m_show_message.unbind();
    m_move_filter.unbind();
    m_remove_filter.unbind();
    m_reloaded.unbind();
    Zelk::Object::release();
}

void FilterStorageBase::dispose()
{
    unregister_search_handler();
    m_show_message.unbind();
    m_move_filter.unbind();
    m_remove_filter.unbind();
    Zelk::Object::dispose();
}

void FilterStorageBase::show_message(const std::wstring& text)
{
    const ShowMessageEventArgs arguments(text);
    m_show_message.raise(arguments);
}

void FilterStorageBase::raise_move_filter(const std::wstring& old_id, const std::wstring& new_id, FilterInfo* filter)
{
    const MoveFilterEventArgs arguments(old_id, new_id, filter);
    m_move_filter.raise(arguments);
}

void FilterStorageBase::raise_remove_filter(FilterInfo* filter)
{
    const RemoveFilterEventArgs arguments(filter);
    m_remove_filter.raise(arguments);
}

void FilterStorageBase::raise_reloaded()
{
    const Zelk::Events::BaseEventArgs arguments;
    m_reloaded.raise(arguments);
}

} // namespace PVNLib
