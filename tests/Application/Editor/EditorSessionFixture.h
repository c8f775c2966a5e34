// Editing sessions for the editor's window tests: a filter opened in the modal editor over the main window, the
// test's body run inside the session's loop, the session then left.
#pragma once

#include "Application/Documents/Model/DocumentServices.h"
#include "Application/Editor/FilterEditorForm.h"
#include "Application/Services/ServicesHost.h"

#include "../Browser/BrowserWindowFixture.h"
#include "../DialogTestSupport.h"
#include "GroupedFilterText.h"

#include "PVNCommon/MessageBox.h"

#include "PVNLib/Filters/FilterInfo.h"
#include "PVNLib/Library/FilterCategory.h"
#include "PVNLib/Library/FilterStorage.h"

#include "Zelk_Core/Exception.h"
#include "Zelk_IO/MemoryStream.h"

#include <gtest/gtest.h>

#include <QTimer>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

namespace ParvaneApplicationTest
{

class EditorSessionTest : public BrowserMessagesTest
{
protected:
    // Runs the step once the condition holds (checked every 20 ms of the event loop), or fails after a minute.
    static void when(std::function<bool()> condition, std::function<void()> step, const char* what,
                     std::chrono::steady_clock::time_point deadline = std::chrono::steady_clock::now() +
                                                                      std::chrono::seconds(60))
    {
        QTimer::singleShot(20, [condition, step, what, deadline] {
            if (condition())
                step();
            else if (std::chrono::steady_clock::now() > deadline)
            {
                ADD_FAILURE() << "timed out waiting for " << what;
                step();
            }
            else
                when(condition, step, what, deadline);
        });
    }

    // The filter of the text, under the name, saved among the user's filters; null when it cannot be saved.
    PVNLib::FilterInfo* save_user_filter(const std::string& text, const wchar_t* name)
    {
        Zelk::IO::MemoryStream stream;
        stream.write(text.size(), text.data());
        stream.seek(0, Zelk::IO::Stream::seek_from_start);
        std::unique_ptr<PVNLib::FilterInfo> filter = PVNLib::FilterInfo::read_from_stream(stream);
        stream.release();
        filter->set_localized_name(Zelk::LocalizedString(name));
        return storage().save_filter(std::move(filter), nullptr, my_filters());
    }

    // The first filter of the library's first category.
    PVNLib::FilterInfo* library_filter()
    {
        for (PVNLib::FilterCategory* group : storage().get_library_root()->get_subcategories())
            for (PVNLib::FilterCategory* category : group->get_subcategories())
                for (PVNLib::FilterInfo* filter : category->get_filters())
                    return filter;
        return nullptr;
    }

    // Runs the steps, each in a turn of its own, in a modal session of the filter in the editor the test made; the
    // session ends in the last step's turn. A failure inside a step or of the session fails the test. With
    // discard, the changes are dropped before the session ends, so that it ends without the close question.
    void run_in_editor(PVN::FilterEditorForm& editor, PVNLib::FilterInfo* filter, PVN::FilterEditorForm::EditMode mode,
                       PVNLib::FilterCategory* category, bool discard, const std::vector<std::function<void()>>& steps)
    {
        ASSERT_TRUE(filter != nullptr || mode == PVN::FilterEditorForm::MODE_CREATE_FILTER);
        ASSERT_FALSE(steps.empty());
        bool ran = false;
        std::vector<std::function<void()>> bound;
        for (std::size_t index = 0; index < steps.size(); ++index)
            bound.push_back([&, step = steps[index], last = index + 1 == steps.size()] {
                try
                {
                    step();
                }
                catch (const Zelk::Exception& error)
                {
                    ADD_FAILURE() << Zelk::Strings::to_utf8(error.get_message());
                }
                if (!last)
                    return;
                ran = true;
                if (discard)
                {
                    editor.get_undo_list().clear();
                    editor.set_info_changed(false);
                }
                editor.exit_editor();
            });
        later(bound);
        try
        {
            editor.edit_filter(filter, mode, category);
        }
        catch (const Zelk::Exception& error)
        {
            ADD_FAILURE() << Zelk::Strings::to_utf8(error.get_message());
        }
        EXPECT_TRUE(ran);
    }

    // The same in an editor of its own, the body run in one turn.
    template <class Editor = PVN::FilterEditorForm>
    void run_session(PVNLib::FilterInfo* filter, PVN::FilterEditorForm::EditMode mode, PVNLib::FilterCategory* category,
                     bool discard, const std::type_identity_t<std::function<void(Editor&)>>& body)
    {
        Editor editor(&window->get_form(), PVN::ServicesHost::get(), PVN::DocumentServices::get(),
                      PVN::LocalApplication::get_instance());
        run_in_editor(editor, filter, mode, category, discard, {[&] { body(editor); }});
        editor.release();
    }

    // The body in a session of the grouped filter (its group class instanced three times) saved among the user's
    // filters; the close question is answered No.
    template <class Editor = PVN::FilterEditorForm>
    void in_grouped_session(const std::type_identity_t<std::function<void(Editor&)>>& body)
    {
        PVNCommon::set_message_box_presenter(
            std::make_unique<PVNCommon::ScriptedMessageBoxPresenter>(std::vector<std::wstring>{L"No"}));
        run_session<Editor>(save_user_filter(three_instance_filter(), L"Grouped"),
                            PVN::FilterEditorForm::MODE_EDIT_USER_FILTER, my_filters(), false, body);
    }

    // The filter as the editor would save it now, less the preview's viewport, which follows the panels' layout and is
    // no edit; without_view also leaves out the top level's view origin.
    static std::string saved(PVN::FilterEditorForm& editor, bool without_view = false)
    {
        editor.write_filter_data(*editor.get_filter_info());
        Zelk::IO::MemoryStream stream;
        editor.get_filter_info()->write(stream, false);
        std::string bytes(reinterpret_cast<const char*>(stream.get_data()), stream.get_size());
        stream.release();
        const auto leave_out = [&bytes](const char* element) {
            const std::size_t at = bytes.find(element, bytes.find("<ThumbnailSize"));
            if (at != std::string::npos)
                bytes.erase(at, bytes.find("/>", at) - at);
        };
        leave_out("<Viewport");
        if (without_view)
            leave_out("<Canvas");
        return bytes;
    }
};

} // namespace ParvaneApplicationTest
