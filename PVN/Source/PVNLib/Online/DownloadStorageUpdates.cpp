// The update requests of the library client: the store's lists brought up to date from the service, and the
// offers of new, updated and unavailable filters by category built from them.
#include "PVNLib/Online/DownloadStorage.h"

#include "PVNLib/Filters/LibraryFilterInfo.h"
#include "PVNLib/Library/FilterStorage.h"

#include "Zelk_Core/Strings.h"

#include <algorithm>
#include <set>

namespace PVNLib
{

using Zelk::Strings::format;

namespace
{

// Ratings are refreshed when more than a day has passed.
constexpr std::uint64_t RATING_SYNC_PERIOD = 864000000000ull;

// Returns a reference into the store, valid only while the store keeps that category. The
// orderings below use it, so sorting records whose category is unknown ends in an exception.
const LibraryStructure::Category& known_category(const LibraryStructure& store, std::int32_t id)
{
    const LibraryStructure::Category* category = store.find_category(id);
    if (category == nullptr)
        throw Zelk::ArgumentError(format(L"Unexpected filter category id (%i).", id));
    return *category;
}

const LibraryStructure::Group& known_group(const LibraryStructure& store, std::int32_t id)
{
    const LibraryStructure::Group* group = store.find_group(id);
    if (group == nullptr)
        throw Zelk::ArgumentError(format(L"Unexpected filter group id (%i).", id));
    return *group;
}

} // namespace

// Sorts by the order value of the group, then by category id, then by family id with the higher
// one first. The arguments are positions in a category, hence the double dereference.
bool FilterOrderByCategory::operator()(DownloadCategory::Position a, DownloadCategory::Position b) const
{
    const FilterUpdateInfo& first = **a;
    const FilterUpdateInfo& second = **b;
    const std::int32_t first_order =
        known_group(*m_store, known_category(*m_store, first.get_category_id()).m_group).m_order;
    const std::int32_t second_order =
        known_group(*m_store, known_category(*m_store, second.get_category_id()).m_group).m_order;
    if (first_order != second_order)
        return first_order < second_order;
    if (first.get_category_id() != second.get_category_id())
        return first.get_category_id() < second.get_category_id();
    return first.get_family_id() > second.get_family_id();
}

// Compares group ids, not their order values as FilterOrderByCategory does. Two records of one
// family, such as an installed filter and its update, count as equal.
bool FilterOrderByGroup::operator()(const FilterUpdateInfo* a, const FilterUpdateInfo* b) const
{
    const std::int32_t first = known_category(*m_store, a->get_category_id()).m_group;
    const std::int32_t second = known_category(*m_store, b->get_category_id()).m_group;
    if (first != second)
        return first < second;
    return a->get_family_id() > b->get_family_id();
}

bool DownloadStorage::compare_categories(const DownloadCategory& a, const DownloadCategory& b)
{
    if (a.get_group_order() != b.get_group_order())
        return a.get_group_order() < b.get_group_order();
    return Zelk::Strings::compare_no_case(a.get_name(), b.get_name()) < 0;
}

// Descending on both keys, which build_filter_offers depends on. With client/version pairs 10/2,
// 12/3 and 10/5 the order is 12/3, 10/5, 10/2: the front has the highest client requirement, and
// the first entry client 10 can run is its newest one, 10/5.
bool DownloadStorage::compare_versions(const LibraryStructure::Filter& a, const LibraryStructure::Filter& b)
{
    if (a.m_client_version != b.m_client_version)
        return a.m_client_version > b.m_client_version;
    return a.m_version > b.m_version;
}

void DownloadStorage::sync_ratings(bool force)
{
    const std::uint64_t now = get_current_ticks();
    // The subtraction is unsigned, so a stored time later than now wraps to a huge difference and
    // leads to a refresh.
    if (!force && now - m_store.get_last_rating_sync_time() <= RATING_SYNC_PERIOD)
        return;
    m_client->get_rating_info(m_store);
    // Stored only after the request has returned; if it throws, the old time stays and the next
    // call tries again.
    m_store.set_last_rating_sync_time(now);
}

// Returns null for an unknown id. The pointer belongs to m_library_categories and dies when
// finish_library_categories drops the category as empty.
DownloadCategory* DownloadStorage::find_library_category(std::int32_t id)
{
    for (const auto& category : m_library_categories)
        if (category->get_category_id() == id)
            return category.get();
    return nullptr;
}

DownloadCategory& DownloadStorage::get_library_category(std::int32_t id)
{
    DownloadCategory* category = find_library_category(id);
    if (category == nullptr)
        throw Zelk::ArgumentError(
            format(L"Category (%i) could not be found in storage (%ls).", id, describe().c_str()));
    return *category;
}

// Must run after build_filter_offers: categories start out empty, and removing them earlier would
// leave the offers no place to go.
void DownloadStorage::finish_library_categories()
{
    std::erase_if(m_library_categories,
                  [](const std::unique_ptr<DownloadCategory>& category) { return category->is_empty(); });
    std::sort(m_library_categories.begin(), m_library_categories.end(),
              [](const std::unique_ptr<DownloadCategory>& a, const std::unique_ptr<DownloadCategory>& b) {
                  return compare_categories(*a, *b);
              });
}

// Sorts the stored versions by family and decides what to show for each. Updates and notices for
// installed filters go to m_updates, while the single offer per family goes to its library
// category. The categories have to be added beforehand.
void DownloadStorage::build_filter_offers()
{
    // The filters are copied, so sorting a family leaves the store untouched.
    std::map<std::int32_t, std::vector<LibraryStructure::Filter>> families;
    for (const auto& [key, filter] : m_store.get_filters())
        families[key.m_family_id].push_back(filter);

    const std::int32_t major = get_application_version().get_major();
    for (auto& [family_id, versions] : families)
    {
        if (versions.empty())
            throw Zelk::StateError(format(L"Unexpected empty family found (%i).", family_id));
        std::sort(versions.begin(), versions.end(), &DownloadStorage::compare_versions);

        // Thanks to the sort, the first match is the best version this client can run; end() means
        // that none can.
        const auto runnable =
            std::find_if(versions.begin(), versions.end(),
                         [major](const LibraryStructure::Filter& filter) { return filter.m_client_version <= major; });
        const LibraryFilterInfo* installed = m_filter_storage.get_library_filter(family_id);
        // Captured as a plain copy: clang before 16 cannot capture a structured binding.
        const std::int32_t id = family_id;
        // Once released, the record is no longer owned here: index_record receives it, and
        // m_updates gets a plain pointer.
        const auto add_update = [&](std::int32_t state, const LibraryStructure::Filter& filter) {
            auto record = std::make_unique<FilterUpdateInfo>(state, id, filter.m_version, m_store);
            m_updates.push_back(record.get());
            index_record(*record.release());
        };

        std::unique_ptr<FilterUpdateInfo> offer;
        bool updated = false;
        // An installed filter is shown in its category even when no version offered can run here.
        if (installed != nullptr)
            offer = std::make_unique<FilterUpdateInfo>(FilterUpdateInfo::STATE_INSTALLED, installed->get_library_id(),
                                                       installed->get_version(), m_store);
        if (runnable != versions.end())
        {
            if (installed == nullptr)
                offer = std::make_unique<FilterUpdateInfo>(FilterUpdateInfo::STATE_NEW, family_id, runnable->m_version,
                                                           m_store);
            else if (installed->get_version() < runnable->m_version)
            {
                // With version 2 installed and version 5 runnable, m_updates gets version 5 while
                // the category still shows the installed version 2.
                add_update(FilterUpdateInfo::STATE_UPDATE, *runnable);
                updated = true;
            }
        }
        // An update that can run now takes precedence over news of a version that needs a newer
        // client. Without an installed filter the notice replaces a new offer made above: for
        // client 10 and the pairs 12/3 and 10/2, version 2 gives way to version 3.
        if (!updated && versions.front().m_client_version > major)
        {
            if (installed != nullptr)
                add_update(FilterUpdateInfo::STATE_REQUIRES_NEWER_CLIENT, versions.front());
            else
                offer = std::make_unique<FilterUpdateInfo>(FilterUpdateInfo::STATE_REQUIRES_NEWER_CLIENT, family_id,
                                                           versions.front().m_version, m_store);
        }
        if (offer == nullptr)
            continue;
        // An offer whose category is not in the list is destroyed with the unique_ptr at the end
        // of the pass. The pointer is stored before release() gives up ownership.
        if (DownloadCategory* category = find_library_category(offer->get_category_id()))
        {
            category->push_back(offer.get());
            index_record(*offer.release());
        }
    }
}

// Serves two requests. With check_only it goes all the way to the offers and replies with
// CheckUpdatesReadyEvent, stopping early when the full download is needed. Otherwise it refreshes
// the store, replies with the prolog event and leaves the offers to
// initiate_update_epilog_implementation.
void DownloadStorage::update_prolog_implementation(const DownloadStartEvent& event, bool check_only, bool silent)
{
    const std::int32_t silent_flag = silent ? 1 : 0;
    const auto post_check = [&](const DownloadResult& result, std::int32_t code) {
        event.m_reply_environment->post_event(CheckUpdatesReadyEvent(result, code, silent_flag));
    };
    const DownloadResult ok(DownloadResult::STATUS_OK, std::wstring());
    try
    {
        if (m_send_usage_stats && is_usage_stats_due())
            send_usage_statistics();
        // The full run fetches the category list and notes whether it changed. The check only
        // compares revisions and stops at a difference, leaving the stored list as it is.
        if (!check_only)
            m_categories_changed = m_client->get_categories_list(m_store);
        else if (!m_client->is_categories_revision_equal(m_store.get_categories_list_revision(),
                                                         m_store.get_content_revision()))
        {
            post_check(ok, CheckUpdatesReadyEvent::CODE_REVISION_CHANGED);
            return;
        }

        // A category whose group is unknown is skipped, because its place in the list depends on
        // the group's order value.
        for (const auto& [id, category] : m_store.get_categories())
            if (const LibraryStructure::Group* group = m_store.find_group(category.m_group))
                add_library_category(current_text(category.m_name), group->m_order, id);

        LibraryServiceClient::FilterVersions versions;
        m_client->get_families_versions_list(versions);
        // With unchanged categories only the versions missing from the store are requested; after
        // a change all offered versions are. Either way the ratings are forced, so that filters
        // just fetched don't wait for the daily refresh.
        if (!m_categories_changed)
        {
            LibraryServiceClient::FilterVersions missing;
            for (const auto& version : versions)
                if (!m_store.has_filter(version.first, version.second))
                    missing.push_back(version);
            if (!missing.empty())
            {
                m_client->get_filters_short_info(missing, m_store);
                sync_ratings(true);
            }
        }
        else if (!versions.empty())
        {
            m_client->get_filters_short_info(versions, m_store);
            sync_ratings(true);
        }

        const std::set<Key> offered(versions.begin(), versions.end());
        // Collected first and removed later: erasing would disturb the loop over the store, and
        // the check may still return without touching it.
        std::vector<LibraryStructure::FilterKey> withdrawn;
        for (const auto& [key, filter] : m_store.get_filters())
        {
            if (offered.count({key.m_family_id, key.m_version}) != 0)
                continue;
            withdrawn.push_back(key);
            // The test goes by family: withdrawing any stored version of an installed family sets
            // the flag, whichever version is installed.
            if (m_filter_storage.get_library_filter(key.m_family_id) != nullptr)
                m_filters_removed = true;
        }
        // Placed after the fetches, so that on the first run the filters just added are marked as
        // well.
        if (m_store.get_library_run_count() < 2)
            m_store.mark_all_viewed();

        // Returns before the removal, so the withdrawn filters stay in the store until a full run
        // takes them out.
        if (check_only && m_filters_removed)
        {
            post_check(ok, CheckUpdatesReadyEvent::CODE_FILTER_WITHDRAWN);
            return;
        }
        m_store.remove_filters(withdrawn);
        if (!check_only)
        {
            event.m_reply_environment->post_event(
                InitialDownloadPrologReadyEvent(ok, m_categories_changed, m_filters_removed));
            return;
        }
        sync_ratings(false);
        // The offers need the categories added above, including the empty ones, so tidying the
        // list comes last.
        build_filter_offers();
        finish_library_categories();
        post_check(ok, CheckUpdatesReadyEvent::CODE_OFFERS_READY);
    }
    catch (const DownloadStorageError& error)
    {
        // A failed check carries the same code as a successful one, so the receiver has to look at
        // the result before the code.
        if (check_only)
            post_check(make_failure_result(error), CheckUpdatesReadyEvent::CODE_OFFERS_READY);
        else
            event.m_reply_environment->post_event(
                InitialDownloadPrologReadyEvent(make_failure_result(error), m_categories_changed, m_filters_removed));
    }
}

// Second half of the full download. It relies on the store, the library categories and the two
// flags as the prolog left them.
void DownloadStorage::initiate_update_epilog_implementation(const DownloadStartEvent& event)
{
    try
    {
        // The changed structure is saved before the filters are reloaded, and both come before the
        // offers, because build_filter_offers asks m_filter_storage which filters are installed.
        if (m_categories_changed || m_filters_removed)
        {
            m_store.save_structure();
            m_filter_storage.reload(true);
        }
        sync_ratings(false);
        build_filter_offers();
        finish_library_categories();
        event.m_reply_environment->post_event(InitialDownloadEpilogReadyEvent(
            DownloadResult(DownloadResult::STATUS_OK, std::wstring()), m_categories_changed, m_filters_removed));
    }
    catch (const DownloadStorageError& error)
    {
        event.m_reply_environment->post_event(
            InitialDownloadEpilogReadyEvent(make_failure_result(error), m_categories_changed, m_filters_removed));
    }
}

} // namespace PVNLib
