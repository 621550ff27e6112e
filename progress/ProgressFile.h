#pragma once
// The count reached by the search, kept between runs in "work.ini" beside the executable,
// section "Progress", key "Count", as signed decimal text.

#include <cstdint>
#include <filesystem>
#include <optional>

namespace pyramona {

// The directory of the running executable followed by "work.ini", found afresh on each call
// (from /proc/self/exe). Nothing when the running executable cannot be found there.
std::optional<std::filesystem::path> ProgressFilePath();

// The stored count; 2 when the file (ENOENT, ENOTDIR), the section or the key is missing.
// Throws EConvertError "'<text>' is not a valid integer value" when the stored text is no
// integer (see StrToInt64), and EIniFileError "Unable to read <path>" when the file exists but
// cannot be read (see TIniFile::ReadString), or when the executable's directory cannot be
// found, <path> then being "work.ini" beside the name the program was started by.
std::int64_t LoadCount();
std::int64_t LoadCount(const std::filesystem::path& file);

// Stores the count, keeping the rest of the file as it was. Throws EIniFileError
// "Unable to write to <full path>" when it cannot, and then the file is as it was; when the
// executable's directory cannot be found, <full path> is named as for LoadCount.
void SaveCount(std::int64_t count);
void SaveCount(const std::filesystem::path& file, std::int64_t count);

}  // namespace pyramona
