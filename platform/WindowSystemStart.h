#pragma once

// While one lives, the toolkit's failure to reach a window system (no
// display, a display that does not answer, no platform plugin) ends the
// process with status 1 and one line on standard error,
// "<program>: Okno nelze otevřít: <reason>.", instead of the toolkit's
// abort with its advice to reinstall the program. Meanwhile the toolkit's
// messages are held back, as the first of them is the reason ("could not
// connect to display"); once the start has succeeded they are passed on as
// they came. Only one lives at a time, around the application object's
// construction.
class WindowSystemStart {
public:
    static constexpr int kFailedStatus = 1;

    WindowSystemStart();
    ~WindowSystemStart();
    WindowSystemStart(const WindowSystemStart &) = delete;
    WindowSystemStart &operator=(const WindowSystemStart &) = delete;
};
