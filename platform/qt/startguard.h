#pragma once
// The start of a Qt program without a usable display.

// Lives across the creation of the application object. Qt cannot start
// without a display (no DISPLAY or WAYLAND_DISPLAY, or one no server
// answers on): it prints several lines of advice meant for packagers and
// aborts, dumping core. While a guard lives, Qt's messages are held back;
// if Qt gives up for want of a platform, the program writes one line,
// "<program>: cannot open the display ...: set DISPLAY", to standard error
// and exits with status 1 at once. When the guard ends (the application
// object exists), the held messages are passed on as Qt would have shown
// them. One guard at a time, on the main thread.
class StartGuard {
public:
    explicit StartGuard(const char *program);
    ~StartGuard();

    StartGuard(const StartGuard &) = delete;
    StartGuard &operator=(const StartGuard &) = delete;
};
