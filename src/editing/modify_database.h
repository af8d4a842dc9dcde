#pragma once
// Modifying a test database: browsing one subject's questions, going to one by number,
// editing, deleting and inserting questions. Every change of the count moves the records and
// rewrites the catalogue before the next key is read.

#include "app/app.h"

namespace sk {

// Main-menu choice G. Ends in the main menu.
void modifyDatabase(App& app);

}  // namespace sk
