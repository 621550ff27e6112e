#include "IniFile.h"

#include <algorithm>
#include <utility>

#include "Errors.h"
#include "IniStorage.h"
#include "IniText.h"
#include "PathText.h"

namespace pyramona {
namespace {

[[noreturn]] void ThrowReadError(const std::filesystem::path& file) {
    if (HeldByAnother(file)) {
        throw EIniFileHeld("Unable to read " + PathText(file) + ": another program has it open");
    }
    throw EIniFileError("Unable to read " + PathText(file));
}

[[noreturn]] void ThrowWriteError(const std::filesystem::path& file) {
    throw EIniFileError("Unable to write to " + PathText(file));
}

// A save that `target`, another program's to hold, let be made neither way: one that may be
// tried again once the holder lets go.
[[noreturn]] void ThrowWriteOrHeldError(const std::filesystem::path& file,
                                        const std::filesystem::path& target) {
    if (HeldByAnother(target)) {
        throw EIniFileHeld("Unable to write to " + PathText(file) +
                           ": another program has it open");
    }
    ThrowWriteError(file);
}

// Reads `file`, followed through its links as far as they may be followed.
TReadResult ReadThroughLinks(const std::filesystem::path& file, TStoredFile& stored) {
    const std::optional<std::filesystem::path> target = ResolveLinks(file);
    return target ? ReadStored(*target, stored) : TReadResult::Failed;
}

}  // namespace

TIniFile::TIniFile(std::filesystem::path fileName, std::optional<std::filesystem::path> startsFrom)
    : FFileName(std::move(fileName)), FStartsFrom(std::move(startsFrom)) {}

std::string TIniFile::ReadString(std::string_view section, std::string_view key,
                                 std::string_view fallback) const {
    TStoredFile existing;
    std::filesystem::path read = FFileName;
    TReadResult result = ReadThroughLinks(FFileName, existing);
    if (result == TReadResult::Missing && FStartsFrom) {
        read = *FStartsFrom;
        result = ReadThroughLinks(read, existing);
    }
    if (result == TReadResult::Failed) {
        ThrowReadError(read);
    }
    if (result == TReadResult::Missing) {
        return std::string(fallback);
    }
    std::optional<std::string> value = FindIniValue(existing.bytes, section, key);
    if (!value) {
        return std::string(fallback);
    }
    value->resize(std::min({value->size(), value->find('\0'), kMaxValueLength}));
    return *value;
}

void TIniFile::WriteString(std::string_view section, std::string_view key, std::string_view value) {
    const std::optional<std::filesystem::path> resolved = ResolveLinks(FFileName);
    if (!resolved) {
        ThrowWriteError(FFileName);
    }
    const std::filesystem::path& target = *resolved;
    TStoredFile existing;
    const TReadResult read = ReadStored(target, existing);
    if (read == TReadResult::Failed) {
        ThrowWriteOrHeldError(FFileName, target);
    }
    const bool exists = read == TReadResult::Read;
    if (!exists && FStartsFrom && ReadThroughLinks(*FStartsFrom, existing) == TReadResult::Failed) {
        ThrowWriteError(FFileName);
    }
    if (exists && !MayWrite(target)) {
        ThrowWriteError(FFileName);
    }
    RemoveStaleTemporaries(target);
    const std::string bytes = WithIniValue(existing.bytes, section, key, value);
    switch (
        ReplaceWhole(target, bytes, exists ? std::optional(existing.permissions) : std::nullopt)) {
        case TReplaceResult::Replaced:
            return;
        case TReplaceResult::Failed:
            ThrowWriteError(FFileName);
        case TReplaceResult::DirectoryRefuses:
        case TReplaceResult::Held:
            // A holder that lets others write the file lets it be written where it stands.
            break;
    }
    if (!exists) {
        ThrowWriteError(FFileName);
    }
    // In place, a shorter value is followed by blanks (which reading ignores) up to the old
    // length, so that the file keeps its size and never holds a cut-off old tail.
    const std::size_t shortBy =
        existing.bytes.size() - std::min(existing.bytes.size(), bytes.size());
    const std::string inPlace = shortBy == 0
                                    ? bytes
                                    : WithIniValue(existing.bytes, section, key,
                                                   std::string(value) + std::string(shortBy, ' '));
    if (!OverwriteInPlace(target, existing.bytes, inPlace)) {
        ThrowWriteOrHeldError(FFileName, target);
    }
}

}  // namespace pyramona
