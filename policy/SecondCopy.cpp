/*
 * Builds the message for an unanswered claim around the progress file's path.
 */
#include "SecondCopy.h"

#include "PathText.h"

namespace pyramona {

// Only returns the text; showing it and ending the copy are left to the caller.
std::string UnansweredText(const std::filesystem::path& progressFile) {
    return "Another copy of Pyramona keeps " + PathText(progressFile) +
           " and does not answer: it may be closing and waiting for its message to be "
           "answered. Start Pyramona again once it has ended.";
}

}  // namespace pyramona
