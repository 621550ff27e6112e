#pragma once
// Whole files as bytes, for tests that prepare a file and look at what became of it.

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace pyramona::test_support {

// Replaces `file` with exactly `bytes`.
inline void WriteBytes(const std::filesystem::path& file, const std::string& bytes) {
    std::ofstream(file, std::ios::binary) << bytes;
}

// The bytes of `file`; empty when it cannot be read.
inline std::string ReadBytes(const std::filesystem::path& file) {
    std::ostringstream bytes;
    bytes << std::ifstream(file, std::ios::binary).rdbuf();
    return bytes.str();
}

}  // namespace pyramona::test_support
