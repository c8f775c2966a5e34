/*
 * Builds the events that announce the start of an indexing run and an exception raised in it, each
 * holding the environment it concerns as a plain pointer.
 */
#include "PVNLib/FilterSearch.h"

#include <utility>

namespace PVNLib
{

namespace FilterSearch
{

IndexingStartEvent::IndexingStartEvent(Zelk::OS::Environment* owner_environment, SharedKeySet remove_keys,
                                       SharedKeySet add_keys, Zelk::Threading::ExecutionContext* context)
    : m_owner_environment(owner_environment), m_remove_keys(std::move(remove_keys)), m_add_keys(std::move(add_keys)),
      m_context(context)
{
}

// The exception is cloned because the reference may end with the handler that caught it, while the
// event can live on.
IndexingExceptionEvent::IndexingExceptionEvent(const Zelk::Exception& exception,
                                               Zelk::OS::Environment* indexer_environment)
    : m_exception(exception.clone()), m_indexer_environment(indexer_environment)
{
}

}  // namespace FilterSearch

}  // namespace PVNLib
