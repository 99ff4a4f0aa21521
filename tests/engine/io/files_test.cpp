/*
 * Exercises the file and path helpers against the real file system. The FilesTest fixture hands a
 * test an empty folder named after it; the tests build their inputs there with write_file_synced
 * and check the outcome with read_file, file_exists or std::filesystem. A write that runs out of
 * room part-way is provoked in a forked child, which reports back through its exit code. The
 * folder lookups depend on process-wide state, namely the environment and the root given to
 * set_data_root, so ScopedEnv and an explicit reset restore it before the next test.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "engine/io/file.hpp"
#include "engine/io/paths.hpp"

namespace pz::io {
namespace {

// A scratch folder under the test's own XDG_DATA_HOME, emptied per test.
class FilesTest : public ::testing::Test {
protected:
    void SetUp() override {
        const char* xdg = std::getenv("XDG_DATA_HOME");
        ASSERT_NE(xdg, nullptr) << "tests run with their own XDG_DATA_HOME";
        dir = fs::path(xdg) / "scratch" / ::testing::UnitTest::GetInstance()->current_test_info()->name();
        // Leftovers from an earlier run would break checks that a path is absent, so the folder is
        // cleared before it is made.
        fs::remove_all(dir);
        ASSERT_TRUE(make_dirs(dir));
    }
    fs::path dir;
};

TEST_F(FilesTest, WriteThenReadGivesTheSameBytes) {
    // The explicit length 20 keeps the bytes after the NUL; without it the string would end after
    // "with a".
    std::string bytes("with a\0nul and\nlines", 20);
    // Multiplying by 7, an odd number, steps through all 256 byte values before repeating, so line
    // breaks and NULs turn up throughout the 200020 bytes.
    for (int i = 0; i < 200000; ++i) bytes.push_back(char(i * 7));
    const fs::path p = dir / "blob.bin";
    ASSERT_TRUE(write_file_synced(p, bytes));
    EXPECT_EQ(read_file(p), bytes);
    // Writing again truncates rather than leaving the old tail behind.
    ASSERT_TRUE(write_file_synced(p, "short"));
    EXPECT_EQ(read_file(p), "short");
    ASSERT_TRUE(write_file_synced(p, ""));
    EXPECT_EQ(read_file(p), "");
}

TEST_F(FilesTest, ReadRefusesMissingFoldersAndOversizedFiles) {
    const fs::path p = dir / "ten.txt";
    ASSERT_TRUE(write_file_synced(p, "0123456789"));
    // The limit is inclusive: ten bytes pass a limit of 10, while a limit of 9 refuses the whole
    // file instead of returning its first nine bytes.
    EXPECT_EQ(read_file(p, 10), "0123456789");
    EXPECT_EQ(read_file(p, 9), std::nullopt);
    EXPECT_EQ(read_file(dir / "missing.txt"), std::nullopt);
    EXPECT_EQ(read_file(dir), std::nullopt);
    // Files whose size is not known up front are capped while reading.
    EXPECT_EQ(read_file("/proc/self/status", 16), std::nullopt);
    EXPECT_TRUE(read_file("/proc/self/status").has_value());
}

TEST_F(FilesTest, FailuresAreReportedNotHidden) {
    EXPECT_FALSE(write_file_synced(dir / "no-such-folder" / "x", "data"));
    EXPECT_FALSE(io::copy_file(dir / "missing", dir / "copy"));
    // A copy that fails for want of a source must not leave an empty destination behind.
    EXPECT_FALSE(file_exists(dir / "copy"));
    EXPECT_FALSE(rename_file(dir / "missing", dir / "renamed"));
    EXPECT_FALSE(io::copy_file(dir, dir / "copy-of-folder"));
    ASSERT_TRUE(write_file_synced(dir / "a", "a"));
    EXPECT_FALSE(io::copy_file(dir / "a", dir / "no-such-folder" / "b"));
    // On Linux this device opens normally and then fails writes with "no space left", so the error
    // has to be picked up from the write and not from the open.
    if (fs::exists("/dev/full")) {
        EXPECT_FALSE(write_file_synced("/dev/full", "a full disk refuses this"));
    }
}

TEST_F(FilesTest, RemoveExistsAndMakeDirs) {
    const fs::path p = dir / "f";
    EXPECT_FALSE(file_exists(p));
    ASSERT_TRUE(write_file_synced(p, "x"));
    EXPECT_TRUE(file_exists(p));
    EXPECT_FALSE(file_exists(dir)) << "a folder is not a file";
    EXPECT_TRUE(remove_file(p));
    EXPECT_FALSE(file_exists(p));
    EXPECT_TRUE(remove_file(p)) << "nothing left at the path counts as removed";
    EXPECT_TRUE(make_dirs(dir / "a" / "b" / "c"));
    EXPECT_TRUE(make_dirs(dir / "a" / "b" / "c")) << "an existing folder is fine";
    ASSERT_TRUE(write_file_synced(p, "x"));
    EXPECT_FALSE(make_dirs(p / "under-a-file")) << "a file in the way";
}

TEST_F(FilesTest, MoveNewNeverReplacesWhatIsThere) {
    ASSERT_TRUE(write_file_synced(dir / "a", "a"));
    ASSERT_TRUE(write_file_synced(dir / "taken", "taken"));
    // A refused move must leave both ends as they were, which the next two reads confirm.
    EXPECT_FALSE(move_new(dir / "a", dir / "taken"));
    EXPECT_EQ(read_file(dir / "taken"), "taken");
    EXPECT_EQ(read_file(dir / "a"), "a");
    ASSERT_TRUE(make_dirs(dir / "folder"));
    EXPECT_FALSE(move_new(dir / "a", dir / "folder"));
    EXPECT_TRUE(move_new(dir / "a", dir / "free"));
    EXPECT_EQ(read_file(dir / "free"), "a");
    EXPECT_FALSE(fs::exists(dir / "a"));
    EXPECT_FALSE(move_new(dir / "missing", dir / "other"));
}

// The save sequence a store uses: new contents to a synced temporary file, the
// old file kept as a backup, then the temporary renamed over the main file.
TEST_F(FilesTest, SaveSequenceKeepsBackupAndLeavesNoTemporary) {
    const fs::path main = dir / "save.json", tmp = dir / "save.json.tmp", bak = dir / "save.json.bak";
    ASSERT_TRUE(write_file_synced(main, "old"));
    ASSERT_TRUE(write_file_synced(tmp, "new"));
    // The copy has to come before the rename: once the temporary takes over the main name, the old
    // contents can no longer be reached through it.
    ASSERT_TRUE(io::copy_file(main, bak));
    ASSERT_TRUE(rename_file(tmp, main));
    EXPECT_EQ(read_file(main), "new");
    EXPECT_EQ(read_file(bak), "old");
    EXPECT_FALSE(fs::exists(tmp));
}

// A file size limit below the new contents makes the write fail part-way.
// The write must say so, and the old file must come through untouched.
TEST_F(FilesTest, WriteCutShortByFileSizeLimitFailsAndOldFileSurvives) {
    const fs::path main = dir / "save.json", tmp = dir / "save.json.tmp";
    std::string old_bytes;
    for (int i = 0; i < 3000; ++i) old_bytes += char('a' + i % 26);
    ASSERT_TRUE(write_file_synced(main, old_bytes));
    // The sizes straddle the child's 8192 byte limit: the old file's 3000 bytes fit, while these
    // 65536 run into it part-way.
    const std::string new_bytes(64 * 1024, 'N');

    // The limit applies to a whole process, and an unprivileged process cannot raise its hard
    // limit again, so it is set in a child that ends right after.
    pid_t pid = fork();
    ASSERT_NE(pid, -1);
    // With SIGXFSZ ignored, a write past the limit returns an error instead of killing the child.
    // Leaving through _exit skips exit handlers and the flushing of output buffers inherited from
    // the parent.
    if (pid == 0) {
        // Child: exit codes tell the parent what happened (no gtest in here).
        signal(SIGXFSZ, SIG_IGN);
        rlimit lim{8192, 8192};
        if (setrlimit(RLIMIT_FSIZE, &lim) != 0) _exit(10);
        if (write_file_synced(tmp, new_bytes)) _exit(11);  // the failure went unseen
        // The failed write may leave a partial temporary; the child removes it, and the parent
        // later checks that it is gone.
        if (!remove_file(tmp)) _exit(12);
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    // The exit code only means something after a normal exit, so this check comes before the codes
    // are read.
    ASSERT_TRUE(WIFEXITED(status)) << "child ended by signal " << WTERMSIG(status);
    EXPECT_NE(WEXITSTATUS(status), 11) << "a write cut short was reported as success";
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(read_file(main), old_bytes);
    EXPECT_FALSE(fs::exists(tmp));
}

TEST(SafeNames, PlainRelativeNamesOnly) {
    struct Case {
        // A std::string and not a char pointer, so that the last case can carry a NUL inside the
        // name.
        std::string name;
        bool safe;
    };
    // Dots are judged by whole path component: "a..b" and "..." pass because neither has a
    // component that is exactly "..", while "a/.." fails even though it would not climb above the
    // starting folder.
    const Case cases[] = {
        {"progress.json", true},
        {"replays/01.json", true},
        {"...", true},
        {"..hidden", true},
        {"a..b", true},
        {"", false},
        {"../x", false},
        {"..", false},
        {"a/../../x", false},
        {"a/..", false},
        {"/etc/passwd", false},
        {"/", false},
        {"./x", false},
        {"a//b", false},
        {"a/", false},
        {std::string("a\0b", 3), false},
    };
    for (const Case& c : cases) EXPECT_EQ(is_safe_relative(c.name), c.safe) << '"' << c.name << '"';
}

// Sets an environment variable for one scope and puts the old value back.
class ScopedEnv {
public:
    // The old value is copied because the pointer from getenv may stop being valid once the
    // variable is changed. A null value removes the variable for the scope.
    ScopedEnv(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        if (value) setenv(name, value, 1);
        else unsetenv(name);
    }
    // An optional keeps "was not set" apart from "was set to an empty string", so both are
    // restored faithfully.
    ~ScopedEnv() {
        if (old_) setenv(name_, old_->c_str(), 1);
        else unsetenv(name_);
    }

private:
    // Only the pointer is kept, so the name must outlive the object; the callers here pass string
    // literals.
    const char* name_;
    std::optional<std::string> old_;
};

TEST_F(FilesTest, UserFilesLiveUnderTheDataHome) {
    const fs::path xdg = std::getenv("XDG_DATA_HOME");
    EXPECT_EQ(user_dir(), xdg / "pipolozan");
    EXPECT_TRUE(fs::is_directory(user_dir()));
    EXPECT_EQ(user_file("progress.json"), xdg / "pipolozan" / "progress.json");
    // An unsafe name gives an empty path, not one outside the user folder.
    EXPECT_EQ(user_file("../x"), fs::path());
    EXPECT_EQ(user_file("/etc/passwd"), fs::path());
    EXPECT_EQ(user_file("a/../../x"), fs::path());

    // Without XDG_DATA_HOME (or with a relative one) the folder is under $HOME.
    const fs::path home = dir / "home";
    // HOME stays replaced until the end of the test, while the inner scopes change XDG_DATA_HOME
    // one after the other. The changed results show that the environment is consulted again on
    // later calls.
    ScopedEnv h("HOME", home.c_str());
    {
        ScopedEnv x("XDG_DATA_HOME", nullptr);
        EXPECT_EQ(user_dir(), home / ".local/share/pipolozan");
    }
    {
        ScopedEnv x("XDG_DATA_HOME", "relative/dir");
        EXPECT_EQ(user_dir(), home / ".local/share/pipolozan");
    }
    // The test never creates "home" itself, so this shows that user_dir makes the missing parent
    // folders too.
    EXPECT_TRUE(fs::is_directory(home / ".local/share/pipolozan"));
}

TEST_F(FilesTest, DataRootOrder) {
    {
        ScopedEnv r("PZ_DATA_ROOT", "/opt/pz-root");
        EXPECT_EQ(data_root(), fs::path("/opt/pz-root"));
        EXPECT_EQ(packaged("data/levels/01.json"), fs::path("/opt/pz-root/data/levels/01.json"));
        EXPECT_EQ(packaged("../outside"), fs::path());
        set_data_root(dir);
        EXPECT_EQ(data_root(), dir) << "an explicit root wins over the environment";
        // An empty path clears the explicit root, so the environment counts again here and later
        // tests do not inherit this test's folder.
        set_data_root({});
        EXPECT_EQ(data_root(), fs::path("/opt/pz-root"));
    }
    ScopedEnv r("PZ_DATA_ROOT", nullptr);
    // With neither an explicit root nor the variable, the root is the folder that holds the
    // running executable.
    EXPECT_EQ(data_root(), fs::read_symlink("/proc/self/exe").parent_path());
}

}  // namespace
}  // namespace pz::io
