// Starts a program and reports how long it took until its first top-level
// window was mapped, and its peak memory.
//
//   kestrano_startup_probe <settle ms> <program> [arguments...]
//
// Prints "map_ms=<milliseconds> maxrss_kb=<kilobytes>". After the window
// is mapped the program runs for <settle ms> more (to finish painting), is
// then ended with SIGTERM, and its peak resident size is read from wait4.
// Needs DISPLAY to name an X server without other programs mapping windows.

#include <xcb/xcb.h>

#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {

double NowMs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<double>(ts.tv_sec) * 1e3 + static_cast<double>(ts.tv_nsec) / 1e6;
}

// Waits up to timeoutMs for a window to be mapped as a child of root.
bool WaitForMap(xcb_connection_t *conn, xcb_window_t root, pid_t child, double timeoutMs) {
    const double deadline = NowMs() + timeoutMs;
    pollfd pfd{xcb_get_file_descriptor(conn), POLLIN, 0};
    for (;;) {
        while (xcb_generic_event_t *raw = xcb_poll_for_event(conn)) {
            std::unique_ptr<xcb_generic_event_t, decltype(&std::free)> event(raw, &std::free);
            if ((event->response_type & 0x7f) == XCB_MAP_NOTIFY &&
                reinterpret_cast<xcb_map_notify_event_t *>(raw)->event == root)
                return true;
        }
        if (xcb_connection_has_error(conn) || waitpid(child, nullptr, WNOHANG) == child)
            return false;
        const double left = deadline - NowMs();
        if (left <= 0) return false;
        poll(&pfd, 1, static_cast<int>(left < 50 ? left + 1 : 50));
    }
}

}  // namespace

int main(int argc, char **argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s <settle ms> <program> [arguments...]\n", argv[0]);
        return 2;
    }
    const int settleMs = std::atoi(argv[1]);

    xcb_connection_t *conn = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(conn)) {
        std::fprintf(stderr, "cannot open the display\n");
        return 2;
    }
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(conn)).data->root;
    const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_request_check(conn,
                      xcb_change_window_attributes_checked(conn, root, XCB_CW_EVENT_MASK, &mask));

    const double start = NowMs();
    const pid_t child = fork();
    if (child == 0) {
        execv(argv[2], argv + 2);
        _exit(127);
    }
    if (child < 0) return 2;

    const bool mapped = WaitForMap(conn, root, child, 20000);
    const double mapMs = NowMs() - start;
    if (mapped) usleep(static_cast<useconds_t>(settleMs) * 1000);
    kill(child, SIGTERM);
    int status = 0;
    rusage usage{};
    wait4(child, &status, 0, &usage);
    xcb_disconnect(conn);
    if (!mapped) {
        std::fprintf(stderr, "%s: no window was mapped\n", argv[2]);
        return 1;
    }
    std::printf("map_ms=%.1f maxrss_kb=%ld\n", mapMs, usage.ru_maxrss);
    return 0;
}
