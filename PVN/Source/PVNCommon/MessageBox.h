// The system's one modal message box: a headline, a message, an icon, a numbered set of buttons and a default
// button, answering the result number of the chosen button. The request is a model; a presenter shows it.
// The desktop application installs its window layer's presenter; without one a headless presenter logs the
// request and answers the default button (or, without one, the safest button of the set).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace PVNCommon
{

// Result numbers of the buttons.
enum : uint32_t
{
    MESSAGE_RESULT_OK = 1,
    MESSAGE_RESULT_CANCEL = 2,
    MESSAGE_RESULT_ABORT = 3,
    MESSAGE_RESULT_RETRY = 4,
    MESSAGE_RESULT_IGNORE = 5,
    MESSAGE_RESULT_YES = 6,
    MESSAGE_RESULT_NO = 7,
    MESSAGE_RESULT_TRY = 10,
    MESSAGE_RESULT_CONTINUE = 11,
};

// Numbers of the button sets; buttons_of_set gives each set's buttons in order and their results.
enum : uint32_t
{
    MESSAGE_BUTTONS_OK = 0,
    MESSAGE_BUTTONS_OK_CANCEL = 1,
    MESSAGE_BUTTONS_ABORT_RETRY_IGNORE = 2,
    MESSAGE_BUTTONS_YES_NO_CANCEL = 3,
    MESSAGE_BUTTONS_YES_NO = 4,
    MESSAGE_BUTTONS_RETRY_CANCEL = 5,
    MESSAGE_BUTTONS_CANCEL_TRY_CONTINUE = 6,
};

// Icon kinds: 1 and 4 show the caution image, 2 and 3 the information image, any other none.
enum : int32_t
{
    MESSAGE_ICON_NONE = 0,
    MESSAGE_ICON_CAUTION = 1,
    MESSAGE_ICON_INFORMATION = 2,
    // A question, shown with the information image.
    MESSAGE_ICON_QUESTION = 3,
    // A failure, shown with the caution image.
    MESSAGE_ICON_FAILURE = 4,
};

// Default button numbers: the button that the Return key chooses (0 names the first as well; other numbers none).
enum : int32_t
{
    MESSAGE_DEFAULT_FIRST = 1,
    MESSAGE_DEFAULT_SECOND = 2,
    MESSAGE_DEFAULT_THIRD = 3,
};

// The flags argument, unused on this system.
constexpr int32_t MESSAGE_NO_FLAGS = 0;

enum class MessageBoxIcon
{
    none,        // the application's own icon
    caution,     // kinds 1 and 4
    information, // kinds 2 and 3
};

struct MessageBoxButton
{
    std::wstring title;
    uint32_t result;
};

struct MessageBoxRequest
{
    std::wstring headline;
    std::wstring message;
    MessageBoxIcon icon = MessageBoxIcon::none;
    std::vector<MessageBoxButton> buttons;
    // The button on the Return key, or -1 for none.
    int default_button = -1;

    // The buttons of a set (0 to 6); std::out_of_range "map::at:  key not found" for any other.
    static const std::vector<MessageBoxButton>& buttons_of_set(uint32_t button_set);
    static MessageBoxIcon icon_of_kind(int32_t kind);
    // 0 and 1 the first button, 2 the second, 3 the third; -1 for any other number or a button the set lacks.
    static int default_of_number(int32_t number, std::size_t button_count);
};

class MessageBoxPresenter
{
public:
    virtual ~MessageBoxPresenter() = default;
    // Shows the request modally; answers the index of the chosen button.
    virtual std::size_t present(const MessageBoxRequest& request) = 0;
};

// Writes the request to the process log and to standard error and answers at once: the default button, else
// Cancel, No or the first button, in that order of preference.
class HeadlessMessageBoxPresenter : public MessageBoxPresenter
{
public:
    std::size_t present(const MessageBoxRequest& request) override;
    static std::size_t default_answer(const MessageBoxRequest& request);
};

// Answers from a script of button titles and keeps every request (tests). An empty script answers as the
// headless presenter would.
class ScriptedMessageBoxPresenter : public MessageBoxPresenter
{
public:
    explicit ScriptedMessageBoxPresenter(std::vector<std::wstring> answers = {}) : m_answers(std::move(answers)) {}
    std::size_t present(const MessageBoxRequest& request) override;
    const std::vector<MessageBoxRequest>& get_requests() const { return m_requests; }

private:
    std::vector<std::wstring> m_answers;
    std::size_t m_next = 0;
    std::vector<MessageBoxRequest> m_requests;
};

// Installs the presenter (null restores the headless one); answers the previous one. Called on the UI thread
// before any message box is shown.
std::unique_ptr<MessageBoxPresenter> set_message_box_presenter(std::unique_ptr<MessageBoxPresenter> presenter);

// Shows a request of any buttons through the installed presenter; answers the chosen button's index.
std::size_t present_message_box(const MessageBoxRequest& request);

// owner and flags are not used on this system. Answers the result number of the chosen button.
uint32_t message_box(void* owner, const wchar_t* message, const wchar_t* headline, uint32_t button_set,
                     int32_t icon_kind, int32_t flags, int32_t default_button);

} // namespace PVNCommon
