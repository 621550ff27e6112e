#pragma once
// The failures of loading and saving the progress. Each carries the message shown to the user.

#include <stdexcept>

namespace pyramona {

// Text that is not an integer: "'<text>' is not a valid integer value".
class EConvertError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// A file that could not be written, "Unable to write to <full path>", or that exists but could
// not be read, or whose place could not be found, "Unable to read <path>".
class EIniFileError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// A file that another program holds open so that it can be neither replaced nor written where
// it stands (Windows alone; on POSIX nothing holds a file this way): "Unable to write to <full
// path>: another program has it open", or for one it lets no one read, "Unable to read <path>:
// …". Such a hold is mostly brief (a scanner, a backup, a sync client), so a load or a save
// that fails with it is tried again; one the user may not write is not.
class EIniFileHeld : public EIniFileError {
  public:
    using EIniFileError::EIniFileError;
};

}  // namespace pyramona
