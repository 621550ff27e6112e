#pragma once
// A failure's message as text to show: the messages carry paths, which on Linux are bytes of
// any kind.

#include <string>
#include <string_view>

namespace pyramona {

// `bytes` as well-formed UTF-8: UTF-8 where they are UTF-8, and every other byte as "\xNN", so
// that a file name that is not UTF-8 is still shown exactly. Any thread.
std::string MessageText(std::string_view bytes);

}  // namespace pyramona
