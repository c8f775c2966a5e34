// The library search, run by the client over its records with weighted relevancy, and the submission of the
// user's filters to the online library.
#include "PVNLib/Online/DownloadStorage.h"

#include "PVNLib/Filters/LibraryFilterInfo.h"

#include "Zelk_Core/Strings.h"

#include <algorithm>
#include <cmath>
#include <cwctype>
#include <set>

namespace PVNLib
{

using Zelk::Strings::format;

namespace
{

// The query split and the border test of count_whole_words share this check, so a query word never
// holds a character that would also count as a word border. The result follows the current C
// locale.
bool is_word_character(wchar_t character)
{
    return std::iswalnum(static_cast<wint_t>(character)) != 0;
}

// 0, 1.0, 1.5 and 1.75 for 0, 1, 2 and 3 or more occurrences.
double term_score(std::uint32_t count)
{
    // The cap at 3 keeps a word repeated many times from outweighing the rest: 3 and 50
    // occurrences both give 2 * (1 - 0.125) = 1.75. The score is above zero exactly when the count
    // is, which the search relies on to tell a missing word.
    return 2.0 * (1.0 - std::pow(0.5, static_cast<double>(std::min<std::uint32_t>(count, 3))));
}

std::wstring replace_line_breaks(std::wstring text)
{
    // Without the replacement, "br" would stand between two non-word characters and be counted as
    // a whole word at every tag. The newline put in is one character long, so the search resumes
    // right after it.
    for (std::size_t at = text.find(L"[br]"); at != std::wstring::npos; at = text.find(L"[br]", at + 1))
        text.replace(at, 4, L"\n");
    return text;
}

// The position in SEARCH_FIELDS is the field number that field_text switches on, so both have to
// be changed together.
struct SearchField
{
    double weight;
    // Counted over the records that have filter information.
    bool needs_info;
};

// In order: names, author stamp, description, keywords, URL.
constexpr SearchField SEARCH_FIELDS[] = {{10.0, false}, {1.0, false}, {5.0, true}, {7.0, true}, {1.0, true}};

std::wstring field_text(const FilterUpdateInfo& record, std::size_t field)
{
    switch (field)
    {
    case 0:
        return current_text(record.get_names());
    case 1:
        return record.get_author_stamp();
    default:
        break;
    }
    // Fields 2 and up read the filter information. A record without it yields empty text, so it
    // scores zero there and is not counted as a document containing the word.
    if (!record.has_info())
        return std::wstring();
    const LibraryFilterInfo& info = record.get_info();
    switch (field)
    {
    case 2:
        return replace_line_breaks(current_text(info.get_description()));
    case 3:
        return current_text(info.get_keywords());
    default:
        return info.get_url();
    }
}

} // namespace

// Cuts the query at non-word characters: "Soft-Light 2" gives "Soft", "Light" and "2". Case and
// repeated words are kept; the caller lowers the case, and a repeated word adds to the sum twice.
std::vector<std::wstring> DownloadStorage::split_search_words(const std::wstring& query)
{
    std::vector<std::wstring> words;
    std::wstring word;
    for (const wchar_t character : query)
    {
        if (is_word_character(character))
        {
            word += character;
            continue;
        }
        if (!word.empty())
            words.push_back(std::move(word));
        // A moved-from string has an unspecified value, so it must be cleared before the next word
        // is collected.
        word.clear();
    }
    if (!word.empty())
        words.push_back(std::move(word));
    return words;
}

// The comparison is case-sensitive, so the caller lowers both sides first. For "art" in "art,
// smart art" the hits are at 0, 7 and 11; the one at 7 follows an "m" and is rejected, which
// leaves 2.
std::uint32_t DownloadStorage::count_whole_words(const std::wstring& text, const std::wstring& word)
{
    // An empty word would be found at every position of the text.
    if (word.empty())
        return 0;
    std::uint32_t count = 0;
    for (std::size_t at = text.find(word); at != std::wstring::npos; at = text.find(word, at + 1))
    {
        const std::size_t end = at + word.size();
        if ((at == 0 || !is_word_character(text[at - 1])) && (end == text.size() || !is_word_character(text[end])))
            ++count;
    }
    return count;
}

bool DownloadStorage::compare_user_filters(const UserFilterRecord& a, const UserFilterRecord& b)
{
    return a.m_name < b.m_name;
}

// Leaves its results in m_search and m_relevancy; the posted event carries only the status. The
// query is used up by the run, whether it succeeds or ends in a DownloadStorageError, so it must
// be set again before the next search.
void DownloadStorage::search_filters_implementation(const DownloadStartEvent& event)
{
    // Thrown outside the try block, so the caller gets it and no reply event is posted.
    if (m_search_query.empty())
        throw Zelk::StateError(L"Invalid (empty) search request string.");
    try
    {
        m_search.clear();
        // Plain pointers to records that live elsewhere. An installed filter with an update
        // contributes two records, one from m_updates and one from its category, and both count as
        // documents.
        std::vector<FilterUpdateInfo*> records;
        for (auto entry = m_updates.begin(); entry != m_updates.end(); ++entry)
            records.push_back(*entry);
        for (const auto& category : m_library_categories)
            for (auto entry = category->begin(); entry != category->end(); ++entry)
                records.push_back(*entry);

        // A query without word characters, such as "--", gives no words; the sums then stay at
        // zero and the search ends normally with no results.
        std::vector<std::wstring> words = split_search_words(m_search_query);
        for (std::wstring& word : words)
            word = Zelk::Strings::to_lower(word);

        std::uint32_t all_count = 0;
        std::uint32_t info_count = 0;
        const std::int32_t major = get_application_version().get_major();
        for (FilterUpdateInfo* record : records)
        {
            ++all_count;
            // Information is requested only for filters this client version can run. The others
            // can still match by name and author. The totals need this pass finished before
            // scoring starts.
            if (!record->has_info() && record->get_required_client_version() <= major)
                obtain_filter_info(*record);
            if (record->has_info())
                ++info_count;
        }

        m_relevancy.clear();
        // One row per record and one column per word. Each field overwrites the whole table, so it
        // needs no reset between fields.
        std::vector<double> scores(records.size() * words.size(), 0.0);
        for (std::size_t field = 0; field < std::size(SEARCH_FIELDS); ++field)
        {
            // Document counts of this field alone: a word found in an earlier field does not make this field's
            // count exceed its document total (which would turn the logarithm negative).
            std::vector<std::uint32_t> documents(words.size(), 0);
            for (std::size_t index = 0; index < records.size(); ++index)
            {
                const std::wstring text = Zelk::Strings::to_lower(field_text(*records[index], field));
                for (std::size_t k = 0; k < words.size(); ++k)
                {
                    const std::uint32_t count = count_whole_words(text, words[k]);
                    scores[index * words.size() + k] = term_score(count);
                    if (count > 0)
                        ++documents[k];
                }
            }
            // Fields read from the filter information are measured against the records that have
            // it, so a document count can't exceed its total.
            const std::uint32_t total = SEARCH_FIELDS[field].needs_info ? info_count : all_count;
            for (std::size_t index = 0; index < records.size(); ++index)
            {
                double sum = 0.0;
                for (std::size_t k = 0; k < words.size(); ++k)
                {
                    const double score = scores[index * words.size() + k];
                    // One missing word voids the field for this record, so the whole query has to
                    // occur within a single field. "blue" in the name and "glass" in the keywords
                    // give nothing.
                    if (!(score > 0.0))
                    {
                        sum = 0.0;
                        break;
                    }
                    const std::uint32_t count = documents[k];
                    if (count == 0)
                        continue;
                    // The integer quotient is 1 when the word occurs in more than half of the
                    // documents: 51 of 100 takes the factor 0.001, 50 of 100 takes ln 2, about
                    // 0.69. The small factor matters when the word is in every document, where the
                    // logarithm is 0 and the record would drop out.
                    if (total / count == 1)
                        sum += score * 0.001;
                    else
                        sum += score * std::log(static_cast<double>(total) / static_cast<double>(count));
                }
                // The first access creates the entry at 0, then the fields add up. A word found
                // twice in a name, and in 10 of 200 names, adds 1.5 * ln 20 * 10, about 44.9.
                m_relevancy[records[index]] += sum * SEARCH_FIELDS[field].weight;
            }
        }

        // The results follow the order of the map, not the relevancy. The cast only restores the
        // non-const pointers collected above.
        for (const auto& [record, relevancy] : m_relevancy)
            if (relevancy > 0.0)
                m_search.push_back(const_cast<FilterUpdateInfo*>(record));
        // Has to come before the query is cleared. Queries of one or two characters are not
        // recorded.
        if (m_search_query.size() > 2)
            m_store.add_search_request(Zelk::Strings::to_lower(m_search_query));
        m_search_query.clear();
        event.m_reply_environment->post_event(SearchReadyEvent(DownloadResult(
            is_aborted() ? DownloadResult::STATUS_CANCELED : DownloadResult::STATUS_OK, std::wstring())));
    }
    catch (const DownloadStorageError& error)
    {
        m_search_query.clear();
        m_search.clear();
        event.m_reply_environment->post_event(SearchReadyEvent(make_failure_result(error)));
    }
}

// Answers with one of three forms of the same event: the closed notice with title and message,
// false for an unknown user, or a result once m_user_filters is filled. The first two leave the
// list empty.
void DownloadStorage::get_pre_submit_info_implementation(const DownloadStartEvent& event)
{
    m_user_filters.clear();
    try
    {
        if (!m_client->is_submission_allowed(m_submission_closed_title, m_submission_closed_message))
        {
            event.m_reply_environment->post_event(
                PreSubmitDataReadyEvent(m_submission_closed_title, m_submission_closed_message));
            return;
        }
        std::vector<UserFilterInfo> filters;
        bool user_known = false;
        m_client->get_user_filters_list(m_login, m_password, filters, user_known);
        if (!user_known)
        {
            event.m_reply_environment->post_event(PreSubmitDataReadyEvent(false));
            return;
        }
        // The service's list is matched to the store for names, so versions the store lacks are
        // collected and fetched in one request.
        LibraryServiceClient::FilterVersions missing;
        for (const UserFilterInfo& filter : filters)
            if (!m_store.has_filter(filter.family_id, filter.version))
                missing.emplace_back(filter.family_id, filter.version);
        if (!missing.empty())
            m_client->get_filters_short_info(missing, m_store);
        for (const UserFilterInfo& filter : filters)
        {
            // The request may not have brought every version; one still absent is left out of the
            // list instead of being looked up.
            if (!m_store.has_filter(filter.family_id, filter.version))
                continue;
            m_user_filters.emplace_back(filter.family_id,
                                        current_text(m_store.get_filter(filter.family_id, filter.version).m_name),
                                        static_cast<std::int32_t>(filter.filter_type.get_id()), filter.client_major,
                                        filter.client_minor, filter.update_present);
        }
        std::sort(m_user_filters.begin(), m_user_filters.end(), &DownloadStorage::compare_user_filters);
        event.m_reply_environment->post_event(PreSubmitDataReadyEvent(DownloadResult(
            is_aborted() ? DownloadResult::STATUS_CANCELED : DownloadResult::STATUS_OK, std::wstring())));
    }
    catch (const DownloadStorageError& error)
    {
        event.m_reply_environment->post_event(PreSubmitDataReadyEvent(make_failure_result(error)));
    }
}

void DownloadStorage::submit_new_filter_implementation(const DownloadStartEvent& event)
{
    // As with the search, a missing precondition goes to the caller as an exception, not as an
    // event.
    if (m_submit_params == nullptr)
        throw Zelk::StateError(L"Submit params is absent.");
    try
    {
        const SubmitParams& params = *m_submit_params;
        // No standard image ids: the service's submission has no field for them (the client would not send them).
        bool user_known = false;
        // Both flags start at the refusing value, so success is reported only if the client sets
        // them otherwise.
        bool limit_reached = true;
        m_client->submit_filter(m_login, m_password, const_cast<FilterInfo&>(*params.get_filter_info()),
                                params.get_category_id(), params.get_family_id(), *params.get_rendered_images(),
                                params.get_main_image_checksum(), params.get_main_image_size(),
                                params.get_mask_image_checksum(), params.get_mask_image_size(),
                                std::set<std::wstring>(), user_known, limit_reached);
        // A submission that reached the service gives up its parameters; a failed one keeps them until the next
        // submission replaces them.
        m_submit_params.reset();
        // The order of the checks matters: cancellation comes first, and the user is checked
        // before the limit because limit_reached may still hold its starting value for an unknown
        // user. A reached limit has no message; the second event argument, 1, tells it from other
        // errors.
        DownloadResult result(DownloadResult::STATUS_OK, std::wstring());
        std::int32_t limit = 0;
        if (is_aborted())
            result.m_status = DownloadResult::STATUS_CANCELED;
        else if (!user_known)
            result = DownloadResult(DownloadResult::STATUS_ERROR, L"Unexpected unauthorized user.");
        else if (limit_reached)
        {
            result.m_status = DownloadResult::STATUS_ERROR;
            limit = 1;
        }
        event.m_reply_environment->post_event(SubmitReadyEvent(result, limit));
    }
    catch (const DownloadStorageError& error)
    {
        event.m_reply_environment->post_event(SubmitReadyEvent(make_failure_result(error), 0));
    }
}

} // namespace PVNLib
