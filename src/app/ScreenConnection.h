#pragma once

namespace siops {

// Stands around the construction of the application object, which connects to the screen.
// A session without one (no DISPLAY nor WAYLAND_DISPLAY, or a display that cannot be reached)
// ends the module with a message in Portuguese and exit code 1, in place of the platform's
// English complaints and an abort. The platform's messages of a connection that succeeds are
// passed on once it is made.
class ScreenConnection {
public:
    ScreenConnection();
    ~ScreenConnection();
    ScreenConnection(const ScreenConnection&) = delete;
    ScreenConnection& operator=(const ScreenConnection&) = delete;

    // The application object exists: messages go their usual way again.
    void made();

private:
    bool made_ = false;
};

// What the module says when it cannot open its windows.
extern const char* const kNoScreenMessage;

} // namespace siops
