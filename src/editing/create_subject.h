#pragma once
// Creating a subject: it takes the first free slot of the catalogue, is written to the
// catalogue with no questions, gets its test database and goes straight on to adding
// questions.

#include <string_view>

#include "app/app.h"
#include "store/catalogue.h"

namespace sk {

// Main-menu choice E: the catalogue list, the name typed after the free slot's letter, then
// the add loop. The full-directory message when all 20 slots are in use.
void createSubject(App& app);

}  // namespace sk
