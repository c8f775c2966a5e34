// Another program's huge clipboard selection for sessions:
//   parvane_selection_owner <target> <bytes> <announced>
// takes the CLIPBOARD selection and offers <bytes> bytes (a PNG signature, then zeros made as they are sent) under
// the target as an incremental transfer whose first answer announces <announced> bytes. Prints "selection
// offered", then after each transfer "transfer ended: <sent> of <bytes> bytes sent" once the requestor has read
// the end or has gone away. Ends with 0 when another program takes the selection, 1 without a display, 2 on a
// wrong call.
#include <xcb/xcb.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace
{

// Waits for the server's reply, so each call costs a round trip. The 0 asks the server to create
// the atom if it does not exist yet; a failed request yields XCB_NONE.
xcb_atom_t intern(xcb_connection_t* connection, const std::string& name)
{
    const xcb_intern_atom_cookie_t cookie =
        xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(name.size()), name.data());
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(connection, cookie, nullptr);
    const xcb_atom_t atom = reply != nullptr ? reply->atom : XCB_NONE;
    std::free(reply);
    return atom;
}

// Answers a selection request by copying its time, requestor, selection and target, which lets the
// requestor match the answer to its request. A property of XCB_NONE means refusal; any other must
// already hold the data when this is called.
void notify(xcb_connection_t* connection, const xcb_selection_request_event_t& request, xcb_atom_t property)
{
    xcb_selection_notify_event_t event{};
    event.response_type = XCB_SELECTION_NOTIFY;
    event.time = request.time;
    event.requestor = request.requestor;
    event.selection = request.selection;
    event.target = request.target;
    event.property = property;
    xcb_send_event(connection, 0, request.requestor, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&event));
}

// The one incremental transfer that can run at a time. `sent` is also the read position: the
// remaining size, and whether a piece is the first, follow from it.
struct Transfer
{
    xcb_window_t requestor = XCB_NONE;
    xcb_atom_t property = XCB_NONE;
    std::uint64_t sent = 0;
    bool active = false;
};

} // namespace

int main(int argc, char** argv)
{
    if (argc != 4)
    {
        std::fprintf(stderr, "usage: %s <target> <bytes> <announced>\n", argv[0]);
        return 2;
    }
    const std::string target_name = argv[1];
    const std::uint64_t total = std::strtoull(argv[2], nullptr, 10);
    // Independent of the real size, so the announcement can be smaller or larger than what is then
    // sent.
    const auto announced = static_cast<std::uint32_t>(std::strtoul(argv[3], nullptr, 10));
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    // xcb_connect returns a connection object even on failure, so the error state is tested rather
    // than the pointer.
    if (xcb_connection_has_error(connection) != 0)
    {
        std::fprintf(stderr, "no display\n");
        return 1;
    }
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    const xcb_window_t window = xcb_generate_id(connection);
    // Never mapped; it exists to own the selection and to receive its events.
    xcb_create_window(connection, XCB_COPY_FROM_PARENT, window, screen->root, 0, 0, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
    const xcb_atom_t clipboard = intern(connection, "CLIPBOARD");
    const xcb_atom_t targets = intern(connection, "TARGETS");
    const xcb_atom_t incr = intern(connection, "INCR");
    const xcb_atom_t atom_type = intern(connection, "ATOM");
    const xcb_atom_t target = intern(connection, target_name);
    xcb_set_selection_owner(connection, window, clipboard, XCB_CURRENT_TIME);
    // Taking the selection has no reply of its own, so ownership is confirmed by asking who the
    // owner is now.
    const xcb_get_selection_owner_cookie_t owner_cookie = xcb_get_selection_owner(connection, clipboard);
    xcb_get_selection_owner_reply_t* owner = xcb_get_selection_owner_reply(connection, owner_cookie, nullptr);
    const bool owned = owner != nullptr && owner->owner == window;
    std::free(owner);
    if (!owned)
    {
        std::fprintf(stderr, "the selection could not be taken\n");
        return 1;
    }
    std::printf("selection offered\n");
    // Output to a pipe is buffered, and a waiting reader would not see the line before the loop
    // blocks.
    std::fflush(stdout);

    // Pieces of 1 MiB, within the server's request size.
    const std::uint64_t piece_bytes = std::min<std::uint64_t>(
        std::uint64_t(1) << 20, std::uint64_t(xcb_get_maximum_request_length(connection)) * 4 - 64);
    // The request limit counts 4-byte units, and 64 bytes are left for the request's header. A
    // limit of 65535 units gives 65535 * 4 - 64 = 262076 bytes; a large limit gives the full
    // 1048576.
    std::vector<std::uint8_t> piece(piece_bytes, 0);
    const std::uint8_t signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    Transfer transfer;
    // Prints before resetting, because the reset clears the count.
    const auto end_transfer = [&] {
        std::printf("transfer ended: %llu of %llu bytes sent\n", static_cast<unsigned long long>(transfer.sent),
                    static_cast<unsigned long long>(total));
        std::fflush(stdout);
        transfer = Transfer();
    };
    // Also ends when the connection breaks, as the wait then returns null.
    while (xcb_generic_event_t* event = xcb_wait_for_event(connection))
    {
        // The top bit marks events sent by another client; without it the kind is comparable.
        // Errors arrive as kind 0.
        const std::uint8_t kind = event->response_type & 0x7f;
        if (kind == XCB_SELECTION_CLEAR)
        {
            std::free(event);
            break;
        }
        if (kind == XCB_SELECTION_REQUEST)
        {
            const auto& request = *reinterpret_cast<const xcb_selection_request_event_t*>(event);
            // Old requestors may name no property; the convention is then to use the target atom
            // as the property.
            const xcb_atom_t property = request.property != XCB_NONE ? request.property : request.target;
            if (request.target == targets)
            {
                const xcb_atom_t offered[2] = {targets, target};
                xcb_change_property(connection, XCB_PROP_MODE_REPLACE, request.requestor, property, atom_type, 32, 2,
                                    offered);
                notify(connection, request, property);
            }
            else if (request.target == target && !transfer.active)
            {
                // Selected before the INCR property is written, so that its deletion, which asks
                // for the first piece, cannot be missed. Structure events report the requestor's
                // window being destroyed.
                const std::uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE | XCB_EVENT_MASK_STRUCTURE_NOTIFY;
                xcb_change_window_attributes(connection, request.requestor, XCB_CW_EVENT_MASK, &events);
                xcb_change_property(connection, XCB_PROP_MODE_REPLACE, request.requestor, property, incr, 32, 1,
                                    &announced);
                notify(connection, request, property);
                transfer.requestor = request.requestor;
                transfer.property = property;
                transfer.active = true;
            }
            else
            {
                // Refuses unknown targets, and the offered target too while a transfer is running.
                notify(connection, request, XCB_NONE);
            }
        }
        else if (kind == XCB_PROPERTY_NOTIFY && transfer.active)
        {
            // Each deletion of the property by the requestor asks for the next piece; an empty piece ends.
            const auto& change = *reinterpret_cast<const xcb_property_notify_event_t*>(event);
            // Our own writes to the property also raise this event, with the new-value state, and
            // must not trigger another piece.
            if (change.window == transfer.requestor && change.atom == transfer.property &&
                change.state == XCB_PROPERTY_DELETE)
            {
                // With 2621440 bytes in all and 1 MiB pieces, the sizes are 1048576, 1048576,
                // 524288 and then 0.
                const std::uint64_t size = std::min<std::uint64_t>(piece_bytes, total - transfer.sent);
                // A total under 8 bytes is sent as zeros alone.
                if (transfer.sent == 0 && size >= sizeof signature)
                    std::memcpy(piece.data(), signature, sizeof signature);
                xcb_change_property(connection, XCB_PROP_MODE_REPLACE, transfer.requestor, transfer.property, target, 8,
                                    static_cast<std::uint32_t>(size), piece.data());
                // xcb has taken the data by now, so the buffer can return to zeros for the later
                // pieces.
                if (transfer.sent == 0)
                    std::memset(piece.data(), 0, sizeof signature);
                transfer.sent += size;
                // The empty piece is written only after the last data was deleted, so `sent`
                // equals the total here.
                if (size == 0)
                    end_transfer();
            }
        }
        else if (kind == XCB_DESTROY_NOTIFY && transfer.active)
        {
            if (reinterpret_cast<const xcb_destroy_notify_event_t*>(event)->window == transfer.requestor)
                end_transfer();
        }
        else if (kind == 0 && transfer.active)
        {
            // The requestor's window went away before its next piece.
            const auto& error = *reinterpret_cast<const xcb_generic_error_t*>(event);
            // Writing to a vanished window fails asynchronously, so the error shows up in the
            // event queue.
            if (error.error_code == XCB_WINDOW)
                end_transfer();
        }
        // Waiting for events does not send queued requests; without this both sides could wait
        // forever.
        xcb_flush(connection);
        // Freed last, since the request, change and error references point into it.
        std::free(event);
    }
    xcb_disconnect(connection);
    return 0;
}
