#pragma once
// Main-menu choice I: appending every question of a second test database to the current one.

#include "app/app.h"

namespace sk {

// Selection of the current subject, the merge screen where N and P step through the other
// subjects, and after M the disk-space check, the copy behind the current questions and the
// catalogue with the new count, written only after the last question. From the space check on,
// a failure shows the merger error report instead of the central recovery. With fewer than two
// subjects there is nothing to merge: M is refused with the wrong-key tone.
void mergeDatabases(App& app);

}  // namespace sk
