// The eight kinds of the application's own question box: the verbs of its buttons and the result code each
// button gives. Codes: 1 OK (and the affirmative verb of kinds 5, 6 and 7), 2 Cancel (and every way of closing
// the box without a button), 3 Yes, 4 No, 5 Continue and Don't Save, 6 Overwrite.
#pragma once

#include <cstdint>
#include <string>

namespace PVN
{

class MessageBoxKinds
{
public:
    enum : std::int32_t
    {
        RESULT_OK = 1,
        RESULT_CANCEL = 2,
        RESULT_YES = 3,
        RESULT_NO = 4,
        RESULT_CONTINUE = 5,
        RESULT_DONT_SAVE = 5,
        RESULT_OVERWRITE = 6,
    };
    enum : std::int32_t
    {
        KIND_OK = 0,
        KIND_OK_CANCEL = 1,
        KIND_YES_NO = 2,
        KIND_CONTINUE_CANCEL = 3,
        KIND_OVERWRITE_CANCEL = 4,
        KIND_DELETE_CANCEL = 5,
        KIND_SAVE_DONT_SAVE_CANCEL = 6,
        KIND_IMPORT_CANCEL = 7,
        KIND_COUNT = 8,
    };

    static bool is_valid(std::int32_t kind) { return kind >= 0 && kind < KIND_COUNT; }
    // The caption and code of the affirmative button; of the negative one (absent in kind 0, whose Escape
    // gives OK's code); "Don't Save" only in kind 6. ArgumentError for a kind outside 0 to 7.
    static const wchar_t* get_affirmative_caption(std::int32_t kind);
    static std::int32_t get_affirmative_code(std::int32_t kind);
    static const wchar_t* get_negative_caption(std::int32_t kind);
    static std::int32_t get_negative_code(std::int32_t kind);
    static bool has_dont_save(std::int32_t kind) { return kind == KIND_SAVE_DONT_SAVE_CANCEL; }
};

} // namespace PVN
