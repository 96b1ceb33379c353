// Linked into every test: a test binary run by hand (without ctest's
// KLV57_LOCK_DIR) takes its module locks in a temporary directory of its
// own, so a `--simulate` program running beside it holds nothing it needs.
#include <QByteArray>
#include <QtGlobal>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace
{

struct OwnLockDirectory {
    std::string made;

    OwnLockDirectory()
    {
        if (!qEnvironmentVariableIsEmpty("KLV57_LOCK_DIR"))
            return;
        std::string pattern =
            (std::filesystem::temp_directory_path() / "klv57-test-locks-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr)
            return;
        made = pattern;
        qputenv("KLV57_LOCK_DIR", QByteArray::fromStdString(made));
    }
    ~OwnLockDirectory()
    {
        std::error_code ignored;
        if (!made.empty())
            std::filesystem::remove_all(made, ignored);
    }
};

const OwnLockDirectory ownLockDirectory;

} // namespace
