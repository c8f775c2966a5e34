// Events of the filter storages.
#include "PVNLib/Library/FilterStorageBase.h"

namespace PVNLib
{

FilterStorageBase::FilterStorageBase(Zelk::OS::Environment& environment) : m_environment(environment)
{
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

void FilterStorageBase::unregister_search_handler()
{
    const SearchCompleteHandler handler(&FilterStorageBase::handle_search_complete, this);
    if (m_environment.has_handler(handler))
        m_environment.remove_handler(handler);
}

bool FilterStorageBase::handle_search_complete(Zelk::OS::Environment&, const SearchCompleteEvent& event)
{
    on_search_complete(event.get_query(), event.get_results());
    return true;
}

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
