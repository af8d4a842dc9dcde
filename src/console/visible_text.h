#pragma once
// Text read from a file, made fit to print on a terminal: what came from the data folder can
// hold anything, and a control character printed raw would move the cursor, retitle the
// window or worse. Everything the command line prints from a file goes through here.

#include <string>
#include <string_view>

namespace sk {

// UTF-8 text with its control characters shown in caret form (ESC as "^[", DEL as "^?"), the
// C1 controls and bytes that are no UTF-8 as "\x9b"; the rest stays as it is.
std::string visibleText(std::string_view utf8);

}  // namespace sk
