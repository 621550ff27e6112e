#pragma once
// A directory of a test's own under the system's temporary directory, removed with everything
// in it when the test is done.

#include <filesystem>
#include <random>
#include <stdexcept>
#include <string>
#include <system_error>

namespace pyramona::test_support {

class TTemporaryDirectory {
  public:
    // Makes a new directory named `prefix` followed by six random characters, only for this
    // user where the system has modes (0700, as mkdtemp makes one).
    explicit TTemporaryDirectory(const std::string& prefix) {
        constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
        std::random_device random;
        std::uniform_int_distribution<std::size_t> letter(0, sizeof kLetters - 2);
        for (int attempt = 0; attempt < 100; ++attempt) {
            std::string name = prefix;
            for (int i = 0; i < 6; ++i) {
                name += kLetters[letter(random)];
            }
            const std::filesystem::path path = std::filesystem::temp_directory_path() / name;
            std::error_code error;
            if (std::filesystem::create_directory(path, error)) {
                std::filesystem::permissions(path, std::filesystem::perms::owner_all, error);
                FPath = path;
                return;
            }
        }
        throw std::runtime_error("cannot make a temporary directory for " + prefix);
    }
    // Removes it, first giving its owner back the right to do so.
    ~TTemporaryDirectory() {
        std::error_code ignored;
        std::filesystem::permissions(FPath, std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ignored);
        std::filesystem::remove_all(FPath, ignored);
    }
    TTemporaryDirectory(const TTemporaryDirectory&) = delete;
    TTemporaryDirectory& operator=(const TTemporaryDirectory&) = delete;

    const std::filesystem::path& Path() const { return FPath; }

  private:
    std::filesystem::path FPath;
};

}  // namespace pyramona::test_support
