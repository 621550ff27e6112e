#pragma once
// The names of a save's temporary files: ".<name>.<process id>.<serial>.tmp" beside the file it
// replaces. The process id and the serial only make a name unique; whether a save still uses
// its file is told by the file's lock, not by its name.

#include <filesystem>

namespace pyramona {

// A name for the next temporary file of a save of `target` by the process `processId`. Any
// thread: each call gives a new serial.
std::filesystem::path TemporaryBeside(const std::filesystem::path& target, unsigned long processId);

// Whether the file name `name` is exactly of the form of the temporary files of `target`, each
// number as TemporaryBeside writes it.
bool IsTemporaryOf(const std::filesystem::path& name, const std::filesystem::path& target);

}  // namespace pyramona
