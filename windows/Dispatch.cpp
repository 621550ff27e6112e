#include "Dispatch.h"

#include "MessageBoxes.h"
#include "WideText.h"

namespace pyramona {

std::wstring ErrorBoxText(std::wstring message) {
    if (!message.empty() && message.back() > L'.') {
        message += L'.';
    }
    return message;
}

void ShowException(const std::exception& failure) {
    // Showing it must not fail in turn: this is the last net.
    try {
        ShowMessage(ErrorBoxText(WideFromUtf8(failure.what())), MB_ICONERROR);
    } catch (...) {
    }
}

}  // namespace pyramona
