// Speaks to a window as a window manager does, for the random-input test:
//   WmProtocols ping WINDOW TIMEOUT_MS   exit 0 when the window answers a
//                                        _NET_WM_PING within the time, 1 when
//                                        not, 3 when it does not take pings
//   WmProtocols close WINDOW             sends WM_DELETE_WINDOW, the request
//                                        of a title bar's close button
//   WmProtocols origin WINDOW            prints where the window's client
//                                        area is on the screen: "X Y"
// Exit 2: no display, or a window id that is not a number.
#include <xcb/xcb.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include <poll.h>

namespace {

constexpr int kExitAnswered = 0;
constexpr int kExitSilent = 1;
constexpr int kExitUsage = 2;
constexpr int kExitNoPing = 3;

class Connection {
public:
    Connection() : m_connection(xcb_connect(nullptr, nullptr)) {}
    ~Connection() { xcb_disconnect(m_connection); }
    Connection(const Connection &) = delete;
    Connection &operator=(const Connection &) = delete;

    bool ok() const { return !xcb_connection_has_error(m_connection); }
    xcb_connection_t *get() const { return m_connection; }
    xcb_window_t root() const { return xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data->root; }

    xcb_atom_t atom(const char *name) const
    {
        xcb_intern_atom_reply_t *reply = xcb_intern_atom_reply(
            m_connection, xcb_intern_atom(m_connection, 0, static_cast<uint16_t>(std::strlen(name)), name),
            nullptr);
        const xcb_atom_t result = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
        std::free(reply);
        return result;
    }

    // Whether the window lists the protocol in its WM_PROTOCOLS.
    bool takesProtocol(xcb_window_t window, xcb_atom_t protocols, xcb_atom_t protocol) const
    {
        xcb_get_property_reply_t *reply = xcb_get_property_reply(
            m_connection, xcb_get_property(m_connection, 0, window, protocols, XCB_ATOM_ATOM, 0, 64),
            nullptr);
        bool found = false;
        if (reply && reply->format == 32) {
            const auto *atoms = static_cast<const xcb_atom_t *>(xcb_get_property_value(reply));
            const int count = xcb_get_property_value_length(reply) / 4;
            for (int i = 0; i < count; ++i)
                found = found || atoms[i] == protocol;
        }
        std::free(reply);
        return found;
    }

    void sendProtocol(xcb_window_t window, xcb_atom_t protocols, xcb_atom_t protocol, uint32_t time)
    {
        xcb_client_message_event_t event{};
        event.response_type = XCB_CLIENT_MESSAGE;
        event.format = 32;
        event.window = window;
        event.type = protocols;
        event.data.data32[0] = protocol;
        event.data.data32[1] = time;
        event.data.data32[2] = window;
        xcb_send_event(m_connection, 0, window, XCB_EVENT_MASK_NO_EVENT,
                       reinterpret_cast<const char *>(&event));
        xcb_flush(m_connection);
    }

private:
    xcb_connection_t *m_connection;
};

// The reply goes to the root window for the clients that select either
// structure mask there: window managers send it with SubstructureRedirect,
// Qt with StructureNotify, as the standard says SubstructureNotify.
int ping(Connection &x, xcb_window_t window, int timeoutMs)
{
    const xcb_atom_t protocols = x.atom("WM_PROTOCOLS"), pingAtom = x.atom("_NET_WM_PING");
    if (!x.takesProtocol(window, protocols, pingAtom))
        return kExitNoPing;
    const uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(x.get(), x.root(), XCB_CW_EVENT_MASK, &mask);
    // A stamp of our own, nonzero, tells our ping from the window manager's.
    using Clock = std::chrono::steady_clock;
    const auto start = Clock::now();
    const auto stamp =
        static_cast<uint32_t>(
            std::chrono::duration_cast<std::chrono::microseconds>(start.time_since_epoch()).count()) |
        1u;
    x.sendProtocol(window, protocols, pingAtom, stamp);
    const auto deadline = start + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        while (xcb_generic_event_t *event = xcb_poll_for_event(x.get())) {
            bool answered = false;
            if ((event->response_type & 0x7F) == XCB_CLIENT_MESSAGE) {
                const auto *message = reinterpret_cast<const xcb_client_message_event_t *>(event);
                answered = message->type == protocols && message->data.data32[0] == pingAtom &&
                           message->data.data32[1] == stamp && message->data.data32[2] == window;
            }
            std::free(event);
            if (answered)
                return kExitAnswered;
        }
        if (!x.ok())
            return kExitSilent;
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0)
            return kExitSilent;
        pollfd p{xcb_get_file_descriptor(x.get()), POLLIN, 0};
        poll(&p, 1, static_cast<int>(left));
    }
}

int close(Connection &x, xcb_window_t window)
{
    x.sendProtocol(window, x.atom("WM_PROTOCOLS"), x.atom("WM_DELETE_WINDOW"), XCB_CURRENT_TIME);
    // A round trip, so the message is through before we hang up.
    std::free(xcb_get_input_focus_reply(x.get(), xcb_get_input_focus(x.get()), nullptr));
    return x.ok() ? kExitAnswered : kExitUsage;
}

int origin(Connection &x, xcb_window_t window)
{
    xcb_translate_coordinates_reply_t *reply = xcb_translate_coordinates_reply(
        x.get(), xcb_translate_coordinates(x.get(), window, x.root(), 0, 0), nullptr);
    if (!reply)
        return kExitUsage;
    std::printf("%d %d\n", reply->dst_x, reply->dst_y);
    std::free(reply);
    return kExitAnswered;
}

bool parseNumber(const char *text, unsigned long *value)
{
    char *end = nullptr;
    *value = std::strtoul(text, &end, 0);
    return *text != '\0' && *end == '\0';
}

} // namespace

int main(int argc, char **argv)
{
    unsigned long window = 0, timeoutMs = 0;
    const std::string_view command = argc > 1 ? argv[1] : "";
    const bool usable =
        (command == "ping" && argc == 4 && parseNumber(argv[2], &window) &&
         parseNumber(argv[3], &timeoutMs)) ||
        ((command == "close" || command == "origin") && argc == 3 && parseNumber(argv[2], &window));
    if (!usable) {
        std::fprintf(stderr, "usage: %s ping WINDOW TIMEOUT_MS | close WINDOW | origin WINDOW\n", argv[0]);
        return kExitUsage;
    }
    Connection x;
    if (!x.ok()) {
        std::fprintf(stderr, "%s: cannot open the display\n", argv[0]);
        return kExitUsage;
    }
    const auto id = static_cast<xcb_window_t>(window);
    if (command == "ping")
        return ping(x, id, static_cast<int>(timeoutMs));
    return command == "close" ? close(x, id) : origin(x, id);
}
