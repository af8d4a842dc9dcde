#pragma once
// Leaving a flow for one of the program's fixed points. Each is thrown where a flow ends and
// caught only by the main loop, which then enters that point afresh.

namespace sk {

// A fresh main-menu entry, with all its resets.
struct GoToMainMenu {};
// The drive and directory screen, which itself ends in the main menu.
struct GoToDriveDirectory {};

}  // namespace sk
