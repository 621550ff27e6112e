#pragma once
// Text for the W functions: every text the program shows is UTF-16, whatever the system's code
// page.

#include <string>
#include <string_view>

namespace pyramona {

// UTF-8 bytes (a failure's message, a path) as UTF-16: UTF-8 where they are UTF-8, and every
// other byte as "\xNN", so that a file name that is not UTF-8 is still shown exactly.
std::wstring WideFromUtf8(std::string_view bytes);

}  // namespace pyramona
