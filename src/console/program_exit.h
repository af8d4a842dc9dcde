#pragma once
// Thrown to end the run from deep inside a flow (the terminal hung up or was told to stop, or
// the user left the program); main catches it, so every file and the terminal are released
// on the way out.

namespace sk {

struct ProgramExit {
    int status = 0;
};

}  // namespace sk
