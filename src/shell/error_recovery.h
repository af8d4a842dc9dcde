#pragma once
// The central error recovery: the error status screen, one of four messages chosen by the
// error code and by whether an editing flow was running, and where the program goes on.

#include "app/app.h"

namespace sk {

enum class RecoveryExit { mainMenu, driveDirectory };

// Shows the message for the code, waits for a key and tells where the program goes on. It
// never fails itself: it only writes the screen, closes files and removes the scratch file.
// After a write-protected disk it clears startedFlag, so the next menu entry starts up again.
RecoveryExit centralRecovery(App& app, int code);

}  // namespace sk
