// An XML settings file kept in step with an object: read once when its path is assigned, written at once on
// every change outside an update bracket, and once when the outermost bracket closes. Each write replaces
// the file as one step; a file that cannot be read in full is kept beside it as "<name>.bad" before the
// settings are written again, so that nothing the user had is lost.
#pragma once

#include "Zelk_Core/Events.h"
#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Object.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace PVNLib::Serialization
{
class DataItem;
class DataParameter;
class Schema;
class XMLSerializer;
} // namespace PVNLib::Serialization

namespace PVNCommon
{

class SettingsFile : public Zelk::Object, public Zelk::Features::NonCopyable
{
public:
    ~SettingsFile() override;

    // Deletes the changed handler and saves a last time; a failing save is thrown after the release.
    void release() override;
    void dispose() override;

    // StateError "File name already assigned to <kind> %p." on a second call; loads the file.
    void set_file_name(const std::wstring& path);
    const std::wstring& get_file_name() const { return m_file_name; }
    // Reads what it can; values after a failure keep what they had. Never writes the file.
    void load();
    // Writes the file when a name is assigned (through a temporary file, so a failed write leaves the old one).
    void save();

    void begin_update();
    // StateError "Attempt to end update which was not started." without an open bracket.
    void end_update();
    bool is_updating() const { return m_update_counter != 0; }

    // Takes ownership; replaces and deletes the previous handler.
    void set_changed_handler(Zelk::Events::BaseEventInvokeAdapter* handler);

    // Called with the file and the error when a save fails (a read-only or full disk), in place of throwing it:
    // the values stay as set, and the file on disk as it was. Without a handler the error reaches the caller.
    using SaveFailureHandler = std::function<void(const std::wstring& file, const Zelk::Exception& error)>;
    void set_save_failure_handler(SaveFailureHandler handler) { m_save_failure_handler = std::move(handler); }

protected:
    // kind: the word of the second-assignment message ("options", "preferences").
    SettingsFile(const PVNLib::Serialization::Schema& schema, const wchar_t* kind, const wchar_t* root_name);

    // Takes the settings from the file's root item; may stop with an exception at any point.
    virtual void read_items(const PVNLib::Serialization::DataItem& root) = 0;
    // Fills the root item that is written.
    virtual void write_items(PVNLib::Serialization::DataItem& root) const = 0;

    void mark_changed();
    bool is_loading() const { return m_loading; }
    template <class T>
    void set_value(T& member, const T& value)
    {
        if (member == value)
            return;
        member = value;
        mark_changed();
    }

private:
    void commit();

    std::unique_ptr<Zelk::Events::BaseEventInvokeAdapter> m_changed_handler;
    SaveFailureHandler m_save_failure_handler;
    std::wstring m_file_name;
    std::unique_ptr<PVNLib::Serialization::XMLSerializer> m_serializer;
    const wchar_t* m_kind;
    const wchar_t* m_root_name;
    int32_t m_update_counter = 0;
    bool m_loading = false;
    bool m_change_pending = false;
};

// Reading and writing the "value" parameter of a unique child item.
namespace SettingsItems
{
// A colour value as the settings files keep it (channels 0..1).
struct Color
{
    double red = 1.0;
    double green = 1.0;
    double blue = 1.0;
    double alpha = 1.0;
    bool operator==(const Color&) const = default;
};

PVNLib::Serialization::Schema& add_group(PVNLib::Serialization::Schema& parent, const wchar_t* name);
void add_value(PVNLib::Serialization::Schema& parent, const wchar_t* name,
               void (*declare)(PVNLib::Serialization::Schema&));
// The child's "value" parameter, or null without the child.
const PVNLib::Serialization::DataParameter* find_value(const PVNLib::Serialization::DataItem& item,
                                                       const wchar_t* name);
void read_flag(const PVNLib::Serialization::DataItem& item, const wchar_t* name, bool& member);
void read_unsigned(const PVNLib::Serialization::DataItem& item, const wchar_t* name, uint32_t& member);
void read_id(const PVNLib::Serialization::DataItem& item, const wchar_t* name, std::wstring& member);
// The child colour, checked as it is read, or nothing without the child.
std::optional<Color> read_color(const PVNLib::Serialization::DataItem& item, const wchar_t* name);
void put_color(PVNLib::Serialization::DataItem& parent, const wchar_t* name, const Color& value);
void put_flag(PVNLib::Serialization::DataItem& parent, const wchar_t* name, bool value);
void put_unsigned(PVNLib::Serialization::DataItem& parent, const wchar_t* name, uint32_t value);
void put_integer(PVNLib::Serialization::DataItem& parent, const wchar_t* name, int32_t value);
void put_real(PVNLib::Serialization::DataItem& parent, const wchar_t* name, double value);
void put_id(PVNLib::Serialization::DataItem& parent, const wchar_t* name, const std::wstring& value);
} // namespace SettingsItems

} // namespace PVNCommon
