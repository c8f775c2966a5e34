/*
 * Reads the X11 clipboard selection over a connection of its own, with a cap on size and a limit
 * on waiting. A read asks the owner to convert the selection into a property of a private window,
 * looks at the property's head, and then takes it whole or piece by piece. Listing the targets
 * follows the same path with the TARGETS atom. Each call opens its own connection and closes it on
 * return, so nothing carries over from one call to the next, and the owner may change in between.
 */
#include "Zelk_UI_Qt/X11SelectionReader.h"

#include <xcb/xcb.h>

#include <poll.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace Zelk::QtPlatform
{

namespace
{

using Clock = std::chrono::steady_clock;

struct Disconnect
{
    // xcb_connect returns a connection object even when it fails, and that one has to be
    // disconnected too.
    void operator()(xcb_connection_t* connection) const { xcb_disconnect(connection); }
};
using Connection = std::unique_ptr<xcb_connection_t, Disconnect>;

// xcb allocates replies and events with malloc, so they must be released with free, not delete.
struct Free
{
    void operator()(void* block) const { std::free(block); }
};
template <typename T>
using Reply = std::unique_ptr<T, Free>;

// One conversion of the CLIPBOARD selection: a connection and an input-only window that receives the property.
class Transfer
{
public:
    // Each early return leaves the object not ready, so callers check ready() before anything
    // else.
    Transfer()
    {
        int screen_number = 0;
        m_connection.reset(xcb_connect(nullptr, &screen_number));
        if (xcb_connection_has_error(m_connection.get()) != 0)
            return;
        xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(m_connection.get()));
        // The iterator starts at screen 0 and moves on to the display's default: for :0.1 the
        // number is 1, one step.
        for (int i = 0; i < screen_number && screens.rem > 0; ++i)
            xcb_screen_next(&screens);
        if (screens.rem == 0)
            return;
        m_window = xcb_generate_id(m_connection.get());
        // Property changes must be selected before the conversion is asked for, or the pieces of
        // an incremental transfer would arrive unnoticed. The selection's answer needs no mask.
        const std::uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE;
        xcb_create_window(m_connection.get(), XCB_COPY_FROM_PARENT, m_window, screens.data->root, 0, 0, 1, 1, 0,
                          XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, &events);
        m_clipboard = atom("CLIPBOARD");
        m_incr = atom("INCR");
        m_property = atom("PARVANE_SELECTION");
        m_ready = m_clipboard != XCB_NONE && m_incr != XCB_NONE && m_property != XCB_NONE;
    }

    bool ready() const { return m_ready; }
    xcb_atom_t incr() const { return m_incr; }

    xcb_atom_t atom(const std::string& name) const
    {
        // The 0 lets the server create an unknown name, so XCB_NONE here means that the request
        // failed, not that the name is new.
        const xcb_intern_atom_cookie_t cookie =
            xcb_intern_atom(m_connection.get(), 0, static_cast<std::uint16_t>(name.size()), name.data());
        const Reply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(m_connection.get(), cookie, nullptr));
        return reply ? reply->atom : XCB_NONE;
    }

    std::string atom_name(xcb_atom_t atom) const
    {
        const xcb_get_atom_name_cookie_t cookie = xcb_get_atom_name(m_connection.get(), atom);
        const Reply<xcb_get_atom_name_reply_t> reply(xcb_get_atom_name_reply(m_connection.get(), cookie, nullptr));
        if (!reply)
            return {};
        return std::string(xcb_get_atom_name_name(reply.get()),
                           static_cast<std::size_t>(xcb_get_atom_name_name_length(reply.get())));
    }

    // Asks the owner for the selection in the target; false when there is no owner or it refused.
    bool convert(xcb_atom_t target, std::chrono::milliseconds wait)
    {
        xcb_convert_selection(m_connection.get(), m_window, m_clipboard, target, m_property, XCB_CURRENT_TIME);
        // xcb queues requests; without the flush the wait could run out with the request still
        // unsent.
        xcb_flush(m_connection.get());
        const Clock::time_point deadline = Clock::now() + wait;
        // Events before the answer are dropped, among them the notice of the owner's first write
        // to the property, which wait_for_piece would otherwise take for a piece. The deadline is
        // fixed beforehand, so unrelated events do not extend it.
        while (const Event event = next_event(deadline))
        {
            // The top bit marks an event sent by another client, as the owner's answer is: 159 &
            // 0x7f is 31, the selection notice.
            if ((event->response_type & 0x7f) != XCB_SELECTION_NOTIFY)
                continue;
            const auto* notify = reinterpret_cast<const xcb_selection_notify_event_t*>(event.get());
            if (notify->requestor == m_window && notify->selection == m_clipboard)
                return notify->property != XCB_NONE;
        }
        return false;
    }

    // The property's type, size in bytes and its first four bytes, read without deleting it.
    Reply<xcb_get_property_reply_t> peek() const { return get(false, 1); }

    // The whole property (at most `units` four-byte units), deleted once read: in an incremental transfer that
    // asks the owner for the next piece.
    Reply<xcb_get_property_reply_t> take(std::uint32_t units) const { return get(true, units); }

    void remove() const
    {
        xcb_delete_property(m_connection.get(), m_window, m_property);
        // No reply is awaited here that would push the request out, and the owner waits for this
        // deletion.
        xcb_flush(m_connection.get());
    }

    // Waits for the owner's next piece of an incremental transfer; false once the wait passes.
    bool wait_for_piece(std::chrono::milliseconds wait)
    {
        const Clock::time_point deadline = Clock::now() + wait;
        while (const Event event = next_event(deadline))
        {
            if ((event->response_type & 0x7f) != XCB_PROPERTY_NOTIFY)
                continue;
            const auto* notify = reinterpret_cast<const xcb_property_notify_event_t*>(event.get());
            // Our own deletions raise the same event with another state, so the new-value test
            // keeps them from counting as pieces.
            if (notify->window == m_window && notify->atom == m_property && notify->state == XCB_PROPERTY_NEW_VALUE)
                return true;
        }
        return false;
    }

private:
    using Event = Reply<xcb_generic_event_t>;

    Reply<xcb_get_property_reply_t> get(bool remove, std::uint32_t units) const
    {
        // The server deletes the property only if this read reaches its end; a longer one stays in
        // place with the rest counted in bytes_after.
        const xcb_get_property_cookie_t cookie = xcb_get_property(m_connection.get(), remove ? 1 : 0, m_window,
                                                                  m_property, XCB_GET_PROPERTY_TYPE_ANY, 0, units);
        return Reply<xcb_get_property_reply_t>(xcb_get_property_reply(m_connection.get(), cookie, nullptr));
    }

    // The next event, or nothing once the deadline passed, after an error or when the connection broke.
    Event next_event(Clock::time_point deadline)
    {
        for (;;)
        {
            // The queue is looked at before the socket, since waiting for a reply may already have
            // read events into memory, where poll would not see them.
            if (xcb_generic_event_t* event = xcb_poll_for_event(m_connection.get()))
            {
                // Type 0 is an X error, such as one for a failed request; it ends the wait at
                // once.
                if (event->response_type == 0)
                {
                    std::free(event);
                    return nullptr;
                }
                return Event(event);
            }
            if (xcb_connection_has_error(m_connection.get()) != 0)
                return nullptr;
            // Less than a millisecond left rounds down to 0 and counts as passed. A poll lasts at
            // most a second, then the loop checks everything again.
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
            if (left.count() <= 0)
                return nullptr;
            pollfd descriptor{xcb_get_file_descriptor(m_connection.get()), POLLIN, 0};
            ::poll(&descriptor, 1, static_cast<int>(std::min<std::int64_t>(left.count(), 1000)));
        }
    }

    Connection m_connection;
    xcb_window_t m_window = XCB_NONE;
    xcb_atom_t m_clipboard = XCB_NONE;
    xcb_atom_t m_incr = XCB_NONE;
    xcb_atom_t m_property = XCB_NONE;
    bool m_ready = false;
};

void append_value(const xcb_get_property_reply_t& reply, std::vector<std::uint8_t>& bytes)
{
    const auto* value = static_cast<const std::uint8_t*>(xcb_get_property_value(&reply));
    const int length = xcb_get_property_value_length(&reply);
    bytes.insert(bytes.end(), value, value + length);
}

} // namespace

X11SelectionReader::X11SelectionReader(std::int64_t max_bytes, std::chrono::milliseconds answer_wait)
    : m_max_bytes(max_bytes), m_answer_wait(answer_wait)
{
}

X11SelectionReader::Result X11SelectionReader::read(const std::string& target) const
{
    Result result;
    Transfer transfer;
    // The early returns that set no outcome leave the one Result starts with.
    if (!transfer.ready())
        return result;
    const xcb_atom_t target_atom = transfer.atom(target);
    if (target_atom == XCB_NONE)
        return result;
    if (!transfer.convert(target_atom, m_answer_wait))
    {
        // An answer that did not come in time, or an X error during the wait, ends here as well.
        result.outcome = Outcome::absent;
        return result;
    }
    const Reply<xcb_get_property_reply_t> head = transfer.peek();
    if (!head)
        return result;
    // A piece read whole is at most the cap and one unit more, so that a larger one is seen as such.
    const auto units = static_cast<std::uint32_t>(std::min<std::int64_t>(m_max_bytes / 4 + 1, UINT32_MAX / 4));
    if (head->type != transfer.incr())
    {
        // The head holds up to four bytes and bytes_after the rest: a ten-byte property gives 4 +
        // 6, so its size is known before it is fetched.
        const std::int64_t size = std::int64_t(xcb_get_property_value_length(head.get())) + head->bytes_after;
        if (size > m_max_bytes)
        {
            transfer.remove();
            result.outcome = Outcome::too_large;
            return result;
        }
        const Reply<xcb_get_property_reply_t> whole = transfer.take(units);
        if (!whole)
            return result;
        append_value(*whole, result.bytes);
        result.outcome = Outcome::read;
        return result;
    }
    // An incremental transfer announces a lower bound of its size; over the cap, it is not started.
    std::uint32_t announced = 0;
    // A shorter value leaves the announced size at 0; the running total below still enforces the
    // cap.
    if (xcb_get_property_value_length(head.get()) >= 4)
        std::memcpy(&announced, xcb_get_property_value(head.get()), 4);
    if (std::int64_t(announced) > m_max_bytes)
    {
        result.outcome = Outcome::too_large;
        return result;
    }
    // Deleting the property starts the transfer; each piece read is deleted, which asks for the next; an empty
    // piece ends it. Leaving stops it: the window and its property go with the connection.
    transfer.remove();
    for (;;)
    {
        // The wait starts afresh for each piece, so a long transfer may take longer in all than
        // m_answer_wait.
        if (!transfer.wait_for_piece(m_answer_wait))
            break;
        const Reply<xcb_get_property_reply_t> piece = transfer.take(units);
        if (!piece)
            break;
        if (xcb_get_property_value_length(piece.get()) == 0)
        {
            result.outcome = Outcome::read;
            return result;
        }
        append_value(*piece, result.bytes);
        // With a cap of 10, units is 10 / 4 + 1 = 3, so a piece brings up to 12 bytes, and 11 are
        // enough to exceed the cap here.
        if (static_cast<std::int64_t>(result.bytes.size()) > m_max_bytes)
        {
            result.bytes = {};
            result.outcome = Outcome::too_large;
            return result;
        }
    }
    // A transfer that broke off gives no bytes, so a caller never gets a truncated value.
    result.bytes = {};
    return result;
}

std::vector<std::string> X11SelectionReader::targets() const
{
    std::vector<std::string> names;
    Transfer transfer;
    if (!transfer.ready())
        return names;
    const xcb_atom_t targets_atom = transfer.atom("TARGETS");
    if (targets_atom == XCB_NONE || !transfer.convert(targets_atom, m_answer_wait))
        return names;
    // Takes up to 4096 units of four bytes, one atom each; a longer list is cut there.
    const Reply<xcb_get_property_reply_t> list = transfer.take(4096);
    if (!list || list->format != 32)
        return names;
    const auto* atoms = static_cast<const xcb_atom_t*>(xcb_get_property_value(list.get()));
    // The length is in bytes: 16 bytes are four atoms. Each name costs a round trip to the server,
    // and a failed lookup adds an empty name.
    const int count = xcb_get_property_value_length(list.get()) / 4;
    for (int i = 0; i < count; ++i)
        if (atoms[i] != XCB_NONE)
            names.push_back(transfer.atom_name(atoms[i]));
    return names;
}

} // namespace Zelk::QtPlatform
