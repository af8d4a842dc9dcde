#pragma once
// Main-menu choice H: deleting a subject with its test database. The subjects after it move up
// one slot and their files take the names of their new slots.

#include "app/app.h"

namespace sk {

// Selection, the confirmation box and, after Y, the rewritten catalogue, the deleted file and
// the renamed later files. Before anything is changed it proves that every file to be renamed
// is there and that no other file stands in the way of a new name; if not, it raises 53 or 58
// for the error recovery and changes nothing.
void deleteTestDatabase(App& app);

}  // namespace sk
