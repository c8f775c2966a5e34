/*
 * Turns the numbers passed to message_box into a request, hands it to the one installed presenter
 * and maps the index that comes back to the button's result number. The presenter is process-wide
 * state, headless until another is installed, and replacing it returns the old one to the caller.
 * The headless choice of a default answer is shared with the scripted presenter, which falls back
 * to it once its script is used up.
 */
#include "PVNCommon/MessageBox.h"

#include "Zelk_Core/Log.h"
#include "Zelk_Core/Strings.h"

#include <cstdio>
#include <map>
#include <stdexcept>

namespace PVNCommon
{

namespace
{

// The order of the buttons within a set matters, because presenters answer by index and default
// button numbers count from the left.
const std::map<uint32_t, std::vector<MessageBoxButton>>& button_sets()
{
    static const std::map<uint32_t, std::vector<MessageBoxButton>> sets = {
        {0, {{L"Ok", MESSAGE_RESULT_OK}}},
        {1, {{L"Ok", MESSAGE_RESULT_OK}, {L"Cancel", MESSAGE_RESULT_CANCEL}}},
        {2, {{L"Abort", MESSAGE_RESULT_ABORT}, {L"Retry", MESSAGE_RESULT_RETRY}, {L"Ignore", MESSAGE_RESULT_IGNORE}}},
        {3, {{L"Yes", MESSAGE_RESULT_YES}, {L"No", MESSAGE_RESULT_NO}, {L"Cancel", MESSAGE_RESULT_CANCEL}}},
        {4, {{L"Yes", MESSAGE_RESULT_YES}, {L"No", MESSAGE_RESULT_NO}}},
        {5, {{L"Retry", MESSAGE_RESULT_RETRY}, {L"Cancel", MESSAGE_RESULT_CANCEL}}},
        {6, {{L"Cancel", MESSAGE_RESULT_CANCEL}, {L"Try", MESSAGE_RESULT_TRY}, {L"Continue", MESSAGE_RESULT_CONTINUE}}},
    };
    return sets;
}

// The static is created on first use, so a box shown before any installation still finds a
// presenter.
std::unique_ptr<MessageBoxPresenter>& current_presenter()
{
    static std::unique_ptr<MessageBoxPresenter> presenter = std::make_unique<HeadlessMessageBoxPresenter>();
    return presenter;
}

} // namespace

const std::vector<MessageBoxButton>& MessageBoxRequest::buttons_of_set(uint32_t button_set)
{
    const auto found = button_sets().find(button_set);
    if (found == button_sets().end())
        throw std::out_of_range("map::at:  key not found");
    return found->second;
}

MessageBoxIcon MessageBoxRequest::icon_of_kind(int32_t kind)
{
    if (kind == MESSAGE_ICON_CAUTION || kind == MESSAGE_ICON_FAILURE)
        return MessageBoxIcon::caution;
    if (kind == MESSAGE_ICON_INFORMATION || kind == MESSAGE_ICON_QUESTION)
        return MessageBoxIcon::information;
    return MessageBoxIcon::none;
}

int MessageBoxRequest::default_of_number(int32_t number, std::size_t button_count)
{
    // Numbers count from one and indexes from zero, with 0 treated like 1: the numbers 0, 1, 2 and
    // 3 give the indexes 0, 0, 1 and 2.
    const int index = number == 0 ? 0 : number - 1;
    // The third button of a two-button set gives index 2, which is not below 2, so the answer is
    // -1 and the box has no default.
    if (number < 0 || number > 3 || static_cast<std::size_t>(index) >= button_count)
        return -1;
    return index;
}

std::size_t HeadlessMessageBoxPresenter::default_answer(const MessageBoxRequest& request)
{
    if (request.default_button >= 0 && static_cast<std::size_t>(request.default_button) < request.buttons.size())
        return static_cast<std::size_t>(request.default_button);
    // The outer loop runs over results, so Cancel wins over No wherever they stand. Yes and No
    // without a default answer index 1; Abort, Retry and Ignore contain neither and fall through
    // to index 0.
    for (uint32_t safest : {uint32_t{MESSAGE_RESULT_CANCEL}, uint32_t{MESSAGE_RESULT_NO}})
        for (std::size_t i = 0; i < request.buttons.size(); ++i)
            if (request.buttons[i].result == safest)
                return i;
    return 0;
}

std::size_t HeadlessMessageBoxPresenter::present(const MessageBoxRequest& request)
{
    const std::size_t answer = default_answer(request);
    // For an empty button list the default answer is still 0, so the title is looked up only when
    // there are buttons.
    const std::wstring text = request.headline + L": " + request.message + L" [" +
                              (request.buttons.empty() ? std::wstring() : request.buttons[answer].title) + L"]\n";
    Zelk::Kernel::log_message(text);
    // Without a log file the log has written the line to standard error already.
    if (!Zelk::Kernel::get_log_file_path().empty())
        std::fputs(Zelk::Strings::to_utf8(text).c_str(), stderr);
    return answer;
}

std::size_t ScriptedMessageBoxPresenter::present(const MessageBoxRequest& request)
{
    m_requests.push_back(request);
    if (m_next < m_answers.size())
    {
        // The script advances before the title is matched, so an answer that names no button is
        // used up even though the call then throws.
        const std::wstring& answer = m_answers[m_next++];
        for (std::size_t i = 0; i < request.buttons.size(); ++i)
            if (request.buttons[i].title == answer)
                return i;
        // "\r" stands for the Return key.
        if (answer == L"\r" && request.default_button >= 0)
            return static_cast<std::size_t>(request.default_button);
        throw std::invalid_argument("scripted answer names no button of the message box");
    }
    return HeadlessMessageBoxPresenter::default_answer(request);
}

std::unique_ptr<MessageBoxPresenter> set_message_box_presenter(std::unique_ptr<MessageBoxPresenter> presenter)
{
    // Moving out leaves the static pointer null until the next statement fills it, so no box may
    // be presented in between.
    std::unique_ptr<MessageBoxPresenter> previous = std::move(current_presenter());
    current_presenter() = presenter ? std::move(presenter) : std::make_unique<HeadlessMessageBoxPresenter>();
    return previous;
}

std::size_t present_message_box(const MessageBoxRequest& request)
{
    return current_presenter()->present(request);
}

uint32_t message_box(void* /*owner*/, const wchar_t* message, const wchar_t* headline, uint32_t button_set,
                     int32_t icon_kind, int32_t /*flags*/, int32_t default_button)
{
    MessageBoxRequest request;
    request.buttons = MessageBoxRequest::buttons_of_set(button_set);
    request.icon = MessageBoxRequest::icon_of_kind(icon_kind);
    request.headline = headline != nullptr ? headline : L"";
    request.message = message != nullptr ? message : L"";
    request.default_button = MessageBoxRequest::default_of_number(default_button, request.buttons.size());
    const std::size_t chosen = present_message_box(request);
    // The checked access makes a presenter that answers an index beyond the buttons fail with
    // std::out_of_range.
    return request.buttons.at(chosen).result;
}

} // namespace PVNCommon
