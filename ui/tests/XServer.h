#pragma once
// An X server of a test's own (Xvfb), which the test may end while a program uses it.

#include <sys/types.h>

#include <string>

namespace pyramona::test_support {

class TXServer {
  public:
    // Starts Xvfb on a display number it chooses itself; Display() is empty when that failed.
    TXServer();
    // Ends the server if it still runs.
    ~TXServer();
    TXServer(const TXServer&) = delete;
    TXServer& operator=(const TXServer&) = delete;

    const std::string& Display() const { return FDisplay; }

    // Ends the server now, as when a session's X server goes away.
    void Kill();

  private:
    pid_t FPid = -1;
    std::string FDisplay;
};

}  // namespace pyramona::test_support
