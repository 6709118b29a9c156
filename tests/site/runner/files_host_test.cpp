// A job's files under what a hostile machine can do to them: attributes that forbid the save, a
// file mounted over the dump, a full disk, access lists, and views of a folder where holds do not
// meet (a FUSE view, a volume that does not tell case apart). Most need root, to mount, and some a
// tool of the host; the cases that cannot run here say why.
#include "tests/site/runner/RunnerTest.h"

#include <csignal>
#include <cstring>

#include <fcntl.h>
#include <linux/capability.h>
#include <linux/fs.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <sys/xattr.h>

using namespace testing;
namespace fs = std::filesystem;

namespace {

const std::string IMAGE_BYTES = BlockOf('a') + BlockOf('b');
constexpr const char* ACCESS_ACL = "system.posix_acl_access";

// As chattr does, but for one attribute.
void SetAttribute(const fs::path& path, int attribute, bool on)
{
    const int file = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (file < 0)
        return;
    int attributes = 0;
    EXPECT_EQ(ioctl(file, FS_IOC_GETFLAGS, &attributes), 0) << path;
    attributes = on ? attributes | attribute : attributes & ~attribute;
    EXPECT_EQ(ioctl(file, FS_IOC_SETFLAGS, &attributes), 0) << path;
    close(file);
}

// An access list in the kernel's form: a version, then tag, rights and id for each entry.
std::string AccessList(std::initializer_list<std::array<uint32_t, 3>> entries)
{
    std::string list = {2, 0, 0, 0};
    for (const auto& [tag, rights, id] : entries) {
        for (const uint32_t field : {tag, rights})
            list += {static_cast<char>(field), static_cast<char>(field >> 8)};
        for (int shift = 0; shift < 32; shift += 8)
            list += static_cast<char>(id >> shift);
    }
    return list;
}

std::string AccessListOf(const fs::path& path)
{
    std::string list(256, '\0');
    const ssize_t size = getxattr(path.c_str(), ACCESS_ACL, list.data(), list.size());
    list.resize(std::max<ssize_t>(size, 0));
    return list;
}

// Takes a capability from the process, for good: from its bounding set too, as a service's unit
// or a container does.
bool WithoutCapability(int capability)
{
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    std::array<__user_cap_data_struct, _LINUX_CAPABILITY_U32S_3> sets{};
    if (prctl(PR_CAPBSET_DROP, capability) != 0 || syscall(SYS_capget, &header, sets.data()) != 0)
        return false;
    const uint32_t bit = 1u << (capability % 32);
    auto& set = sets.at(capability / 32);
    set.effective &= ~bit;
    set.permitted &= ~bit;
    set.inheritable &= ~bit;
    return syscall(SYS_capset, &header, sets.data()) == 0;
}

bool WriteOnce(const char* path, const std::string& text)
{
    const int file = open(path, O_WRONLY | O_CLOEXEC);
    const bool written = file >= 0 && write(file, text.data(), text.size()) == ssize_t(text.size());
    if (file >= 0)
        close(file);
    return written;
}

// Makes the process user 0 of a user namespace of its own, in which the first ids of the machine
// are mapped to themselves, by default only root's user and group: it has every capability there,
// but over no file of an owner or a group that is not mapped. A map of 65536 ids, as a container's,
// covers the id that the kernel shows for one that is not mapped (65534). A map of more ids than
// one is written from outside the namespace, as only a process with CAP_SETUID there may.
bool RootOfAUserNamespace(const std::string& ids = "1")
{
    const std::string maps = "/proc/" + std::to_string(getpid()) + '/';
    const auto map = [&] {
        return WriteOnce((maps + "setgroups").c_str(), "deny") &&
               WriteOnce((maps + "uid_map").c_str(), "0 0 " + ids) &&
               WriteOnce((maps + "gid_map").c_str(), "0 0 " + ids);
    };
    if (ids == "1")
        return unshare(CLONE_NEWUSER) == 0 && map();
    int shared[2];
    if (pipe(shared) != 0)
        return false;
    const pid_t writer = fork();
    if (writer == 0) {
        char made = 0;
        _exit(read(shared[0], &made, 1) == 1 && made == 1 && map() ? 0 : 1);
    }
    const char made = unshare(CLONE_NEWUSER) == 0 ? 1 : 0;
    int status = 0;
    const bool mapped = write(shared[1], &made, 1) == 1 && waitpid(writer, &status, 0) == writer &&
                        WIFEXITED(status) && WEXITSTATUS(status) == 0;
    close(shared[0]);
    close(shared[1]);
    return mapped;
}

// Ids that a map of 65536 does not cover.
constexpr uid_t UNMAPPED_USER = 100000;
constexpr gid_t UNMAPPED_GROUP = 100000;
const auto ROOT_OF_A_CONTAINER = [] { return RootOfAUserNamespace("65536"); };

bool Installed(const std::string& program)
{
    return std::system(("command -v " + program + " >/dev/null 2>&1").c_str()) == 0;
}

int Shell(const std::string& command)
{
    return std::system((command + " >/dev/null 2>&1").c_str());
}

class HostileFiles : public RunnerTest {
protected:
    // Mounts stay in the test's own namespace, and go with it however it ends.
    void SetUp() override
    {
        if (geteuid() != 0)
            GTEST_SKIP() << "only root can mount, set attributes and give files to other users";
        if (unshare(CLONE_NEWNS) != 0)
            GTEST_SKIP() << "no mount namespace of its own here: " << std::strerror(errno);
        ASSERT_EQ(mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr), 0);
        WriteFile("image.bin", IMAGE_BYTES);
    }

    void TearDown() override { Undo(); }

    // Newest first, as a mount may lie on another.
    void Undo()
    {
        for (auto undo = m_undo.rbegin(); undo != m_undo.rend(); ++undo)
            (*undo)();
        m_undo.clear();
    }

    void Later(std::function<void()> undo) { m_undo.push_back(std::move(undo)); }

    // Makes a file system of the type afresh in "volume.img" and mounts it through a loop device
    // as "disk"; answers why it cannot be, or nothing.
    const char* MountDisk(const std::string& type, const std::string& make)
    {
        if (!Installed(make.substr(0, make.find(' '))))
            return "its mkfs is missing";
        const std::string volume = (folder / "volume.img").string();
        fs::create_directory(folder / "disk");
        m_mount_disk = "mount -t " + type + " -o loop " + volume + ' ' + (folder / "disk").string();
        if (Shell("truncate -s 320M " + volume + " && " + make + ' ' + volume) != 0 ||
            !MountDiskAgain())
            return "no loop device can be mounted here";
        return nullptr;
    }

    // Leaves "disk" as a power cut would: shut down without writing out its log, then, once all
    // that lies on it is undone, mounted again.
    void CutPower()
    {
        // The shutdown of ext4 and xfs, and its flag that leaves the log as it is on disk.
        constexpr unsigned long SHUTDOWN = _IOR('X', 125, uint32_t);
        constexpr uint32_t WITHOUT_LOG_FLUSH = 2;

        const int disk = open((folder / "disk").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        uint32_t flags = WITHOUT_LOG_FLUSH;
        ASSERT_EQ(ioctl(disk, SHUTDOWN, &flags), 0) << std::strerror(errno);
        close(disk);
        Undo();
        ASSERT_TRUE(MountDiskAgain());
    }

    // Expects the job to have ended with the status, saying what the expression matches, and to
    // have left the dump saved where it passed, else as it was, owned by the user given; answers
    // the dump's status.
    struct stat EndedAs(const Outcome& outcome, int status, const char* err,
                        const std::string& dump, uid_t owner) const
    {
        EXPECT_EQ(outcome.status, status) << outcome.err;
        EXPECT_THAT(outcome.err, ContainsRegex(err));
        EXPECT_TRUE(FileHolds(dump, status == 0 ? IMAGE_BYTES : BlockOf('x')));
        struct stat after {};
        EXPECT_EQ(stat((folder / dump).c_str(), &after), 0) << std::strerror(errno);
        EXPECT_EQ(after.st_uid, owner);
        return after;
    }

    void MountTmpfs(const std::string& name, size_t bytes)
    {
        fs::create_directory(folder / name);
        const std::string options = "size=" + std::to_string(bytes);
        ASSERT_EQ(mount("tmpfs", (folder / name).c_str(), "tmpfs", 0, options.c_str()), 0);
        Later([this, name] { umount2((folder / name).c_str(), MNT_DETACH); });
    }

    // A FUSE view of the folder "real", as "view".
    bool MountView()
    {
        fs::create_directories(folder / "real");
        fs::create_directories(folder / "view");
        if (Shell("bindfs " + (folder / "real").string() + ' ' + (folder / "view").string()) != 0)
            return false;
        Later([this] { Shell("fusermount -u " + (folder / "view").string()); });
        return true;
    }

    // A job that programs its image into socket 1's dump, and those of the other sockets named.
    static std::string JobOn(const std::string& dump, const std::string& image = "image.bin")
    {
        return "image = '" + image + "'\nblocks = [[0, 3]]\n" + SKIP + "[socket.1]\nfile = '" +
               dump + "'\n";
    }

    // The access list of a file that its owner may read and write and the others may not: NOBODY
    // and the file's group have the rights given (4 to read, 6 to write too), within the mask
    // given.
    static std::string ListGiving(uint32_t nobody, uint32_t group, uint32_t mask)
    {
        constexpr uint32_t USER_OBJ = 0x01, USER = 0x02, GROUP_OBJ = 0x04, MASK = 0x10,
                           OTHER = 0x20;
        constexpr uint32_t NO_ID = 0xFFFFFFFF;
        return AccessList({{USER_OBJ, 6, NO_ID},
                           {USER, nobody, NOBODY},
                           {GROUP_OBJ, group, NO_ID},
                           {MASK, mask, NO_ID},
                           {OTHER, 0, NO_ID}});
    }

    // A job renames its new file over the dump while it holds the old one open. A FUSE daemon
    // keeps such a file as .fuse_hidden* until it hears of the close, which the kernel sends on
    // without waiting for the daemon, so for a while after the job ends the folder may show it.
    std::vector<std::string> FilesIn(const std::string& name) const
    {
        constexpr int WAITS = 100; // of a twentieth of a second
        std::vector<std::string> files;
        for (int wait = 0; wait < WAITS; ++wait) {
            files.clear();
            bool hidden = false;
            for (const auto& entry : fs::directory_iterator(folder / name)) {
                files.push_back(entry.path().filename());
                hidden |= files.back().starts_with(".fuse_hidden");
            }
            if (!hidden)
                break;
            usleep(50'000);
        }
        return files;
    }

private:
    bool MountDiskAgain()
    {
        if (Shell(m_mount_disk) != 0)
            return false;
        Later([this] { Shell("umount " + (folder / "disk").string()); });
        return true;
    }

    std::vector<std::function<void()>> m_undo;
    std::string m_mount_disk; // the command that mounts "disk"
};

// What would keep the save from replacing the dump is known before the first operation: the job
// ends with status 2 and leaves every file as it was.
TEST_F(HostileFiles, WhatForbidsTheSaveRefusesTheJobBeforeItRuns)
{
    const struct {
        const char* name;
        std::function<void()> lay; // makes place/d.nand hold 'x'
        const char* refusal;
    } CASES[] = {
        {"an append-only dump", [&] { SetAttribute(folder / "place/d.nand", FS_APPEND_FL, true); },
         "cannot write .*place/d.nand: the file is append-only"},
        {"an immutable dump", [&] { SetAttribute(folder / "place/d.nand", FS_IMMUTABLE_FL, true); },
         "cannot write .*place/d.nand: the file is immutable"},
        {"a dump in an append-only folder",
         [&] { SetAttribute(folder / "place", FS_APPEND_FL, true); },
         "cannot write .*place/d.nand: its folder is append-only"},
        {"a dump that a file is mounted over",
         [&] {
             WriteFile("other.nand", BlockOf('x'));
             ASSERT_EQ(mount((folder / "other.nand").c_str(), (folder / "place/d.nand").c_str(),
                             nullptr, MS_BIND, nullptr),
                       0);
         },
         "cannot write .*place/d.nand: a mount point, which cannot be replaced"},
    };
    for (const auto& test : CASES) {
        SCOPED_TRACE(test.name);
        fs::create_directory(folder / "place");
        WriteFile("place/d.nand", BlockOf('x'));
        test.lay();

        EXPECT_THAT(Run(JobOn("place/d.nand")),
                    FieldsAre(2, "",
                              ContainsRegex(std::string("job.toml:6: socket.1.file: ") +
                                            test.refusal + "\n")));
        EXPECT_TRUE(FileHolds("place/d.nand", BlockOf('x')));
        EXPECT_THAT(FilesIn("place"), ElementsAre("d.nand"));

        umount2((folder / "place/d.nand").c_str(), MNT_DETACH);
        for (const char* name : {"place", "place/d.nand"})
            SetAttribute(folder / name, FS_APPEND_FL | FS_IMMUTABLE_FL, false);
        fs::remove_all(folder / "place");
    }
}

// A folder that may no longer be changed once the job runs: the save fails, says so, and leaves
// the dump as it was and nothing beside it.
TEST_F(HostileFiles, AFolderMadeImmutableWhileTheJobRunsKeepsTheDumpAndNothingBesideIt)
{
    fs::create_directory(folder / "place");
    WriteFile("place/d.nand", BlockOf('x'));
    Later([this] { SetAttribute(folder / "place", FS_IMMUTABLE_FL, false); });

    const Outcome outcome =
        RunOnCue({"--strict", JobPath(JobOn("place/d.nand"))}, "\r\x1B[Kprogram",
                 [&] { SetAttribute(folder / "place", FS_IMMUTABLE_FL, true); });

    EXPECT_THAT(outcome,
                FieldsAre(2, "socket 1: pass\n",
                          ContainsRegex("nandsite: cannot write .*place/d.nand: Operation not "
                                        "permitted\n")));
    EXPECT_TRUE(FileHolds("place/d.nand", BlockOf('x')));
    EXPECT_THAT(FilesIn("place"), ElementsAre("d.nand"));
}

// The dump's owner, mode, group and access list stay: nobody may read it, as the list says, and the
// group may read it, whoever runs the job; root gives the new file back to its owner, also without
// the right to change another user's file (CAP_FOWNER), as the new file is given away last.
TEST_F(HostileFiles, ADumpKeepsItsOwnerModeGroupAndAccessList)
{
    const struct {
        const char* name;
        std::function<bool()> become;
    } CASES[] = {
        {"root", [] { return true; }},
        {"root without CAP_FOWNER", [] { return WithoutCapability(CAP_FOWNER); }},
    };
    const std::string list = ListGiving(4, 0, 4);
    for (const auto& test : CASES) {
        SCOPED_TRACE(test.name);
        WriteFile("d.nand", BlockOf('x'));
        ASSERT_EQ(chown((folder / "d.nand").c_str(), NOBODY, NOGROUP), 0);
        if (setxattr((folder / "d.nand").c_str(), ACCESS_ACL, list.data(), list.size(), 0) != 0)
            GTEST_SKIP() << "the test's folder keeps no access lists";
        const fs::perms mode = fs::status(folder / "d.nand").permissions();
        ASSERT_EQ(mode, fs::perms(0640));

        EXPECT_THAT(RunAs(JobOn("d.nand"), test.become), FieldsAre(0, "socket 1: pass\n", _));

        struct stat status {};
        ASSERT_EQ(stat((folder / "d.nand").c_str(), &status), 0);
        EXPECT_TRUE(FileHolds("d.nand", IMAGE_BYTES));
        EXPECT_EQ(status.st_mode & 07777, 0640u);
        EXPECT_EQ(status.st_uid, NOBODY);
        EXPECT_EQ(status.st_gid, NOGROUP);
        EXPECT_EQ(AccessListOf(folder / "d.nand"), list);
        fs::remove(folder / "d.nand");
    }
}

// An access list that the kernel cannot read, for want of memory or by a file system's error, is
// never taken for none: the job is refused before it runs, naming the dump and the error, and the
// dump keeps its list, by which its group may only read it, though its mode's group bits, the
// list's mask, would let the group write it.
TEST_F(HostileFiles, AnAccessListThatCannotBeReadIsNeverTakenForNone)
{
    const std::string list = ListGiving(6, 4, 6);
    const struct {
        int error;
        const char* shown;
    } CASES[] = {{ENOMEM, "Cannot allocate memory"}, {EIO, "Input/output error"}};
    for (const auto& test : CASES) {
        SCOPED_TRACE(test.shown);
        fs::create_directory(folder / "place");
        WriteFile("place/d.nand", BlockOf('x'));
        if (setxattr((folder / "place/d.nand").c_str(), ACCESS_ACL, list.data(), list.size(), 0) !=
            0)
            GTEST_SKIP() << "the test's folder keeps no access lists";
        ASSERT_EQ(fs::status(folder / "place/d.nand").permissions(), fs::perms(0660));

        const Outcome outcome =
            RunAs(JobOn("place/d.nand"), [&] { return Answering(SYS_fgetxattr, test.error); });

        if (outcome.status == 99)
            GTEST_SKIP() << "no filter can be installed here";
        EXPECT_THAT(outcome, FieldsAre(2, "",
                                       MatchesRegex("nandsite: .*job.toml:6: socket.1.file: cannot "
                                                    "write .*place/d.nand: its access list cannot "
                                                    "be read: " +
                                                    std::string(test.shown) + "\n")));
        EXPECT_TRUE(FileHolds("place/d.nand", BlockOf('x')));
        EXPECT_EQ(AccessListOf(folder / "place/d.nand"), list);
        EXPECT_EQ(fs::status(folder / "place/d.nand").permissions(), fs::perms(0660));
        EXPECT_THAT(FilesIn("place"), ElementsAre("d.nand"));
        fs::remove_all(folder / "place");
    }
}

// In a folder with the sticky bit only the owner of the folder or of the file may replace the file,
// or a process with CAP_FOWNER over the file: in its user namespace, where the file's owner and
// group are mapped. A root job that may not is refused before it runs, the dump as it was.
TEST_F(HostileFiles, RootReplacesAnotherUsersFileInAStickyFolderOnlyByItsCapability)
{
    const struct {
        const char* name;
        std::function<bool()> become;
        bool refused;
        uid_t owner = NOBODY;
        gid_t group = 0;
    } CASES[] = {
        {"root", [] { return true; }, false},
        {"root without CAP_FOWNER", [] { return WithoutCapability(CAP_FOWNER); }, true},
        {"user 0 of a user namespace where the owner is not mapped",
         [] { return RootOfAUserNamespace(); }, true},
        {"root of a container, over a file of its own nobody", ROOT_OF_A_CONTAINER, false},
        {"root of a container, over a file whose owner it does not map", ROOT_OF_A_CONTAINER, true,
         UNMAPPED_USER},
        {"root of a container, over a file whose group it does not map", ROOT_OF_A_CONTAINER, true,
         NOBODY, UNMAPPED_GROUP},
    };
    for (const auto& test : CASES) {
        SCOPED_TRACE(test.name);
        // The folder's owner and the file's are one, so the kernel lets others open it to write.
        fs::create_directory(folder / "place");
        ASSERT_EQ(chown((folder / "place").c_str(), test.owner, NOGROUP), 0);
        fs::permissions(folder / "place", fs::perms(01777));
        WriteFile("place/d.nand", BlockOf('x'));
        ASSERT_EQ(chown((folder / "place/d.nand").c_str(), test.owner, test.group), 0);
        fs::permissions(folder / "place/d.nand", fs::perms(0666));

        const Outcome outcome = RunAs(JobOn("place/d.nand"), test.become);

        if (test.refused) {
            EXPECT_THAT(outcome, FieldsAre(2, "",
                                           MatchesRegex("nandsite: .*job.toml:6: socket.1.file: "
                                                        "cannot write .*place/d.nand: another "
                                                        "user's file, in a folder where only its "
                                                        "owner may replace it\n")));
            EXPECT_TRUE(FileHolds("place/d.nand", BlockOf('x')));
        } else {
            EXPECT_THAT(outcome, FieldsAre(0, "socket 1: pass\n", _));
            EXPECT_TRUE(FileHolds("place/d.nand", IMAGE_BYTES));
        }
        EXPECT_THAT(FilesIn("place"), ElementsAre("d.nand"));
        fs::remove_all(folder / "place");
    }
}

// What the job may save is what the kernel lets its user do, by its effective ids and
// capabilities: a service's user that holds CAP_DAC_OVERRIDE, as a unit's ambient capabilities or
// a program's file capabilities give it, may replace another user's dump in a folder of its own,
// which the kernel lets it open to write; without it the job is refused before it runs. So it is
// on a kernel without faccessat2 (before 5.8, or behind a filter that answers ENOSYS, or EPERM as
// older container runtimes do), which the job asks by the open itself. The user may not give the
// new file back to its owner (CAP_CHOWN), so it makes it its own.
TEST_F(HostileFiles, AUsersCapabilitiesLetTheJobSaveWhatTheyLetItWrite)
{
    constexpr uid_t OTHER_USER = 1000;
    const char* const REFUSED = "socket.1.file: cannot write .*own/d.nand: Permission denied\n";
    const auto service_user = [](std::vector<int> capabilities, int faccessat2_error,
                                 bool without_proc) {
        return [capabilities, faccessat2_error, without_proc] {
            if (without_proc && (UNDER_SANITIZERS || !WithoutProc()))
                return false;
            if (faccessat2_error != 0 && !Answering(SYS_faccessat2, faccessat2_error))
                return false;
            __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
            std::array<__user_cap_data_struct, _LINUX_CAPABILITY_U32S_3> sets{};
            for (const int capability : capabilities) {
                auto& set = sets.at(capability / 32);
                set.effective |= 1u << (capability % 32);
                set.permitted = set.inheritable = set.effective;
            }
            if (prctl(PR_SET_KEEPCAPS, 1, 0, 0, 0) != 0 || setgroups(0, nullptr) != 0 ||
                setresgid(NOGROUP, NOGROUP, NOGROUP) != 0 ||
                setresuid(NOBODY, NOBODY, NOBODY) != 0 ||
                syscall(SYS_capset, &header, sets.data()) != 0)
                return false;
            return std::ranges::all_of(capabilities, [](int capability) {
                return prctl(PR_CAP_AMBIENT, PR_CAP_AMBIENT_RAISE, capability, 0, 0) == 0;
            });
        };
    };
    const struct {
        const char* name;
        std::vector<int> capabilities;
        int faccessat2_error; // what a filter answers for faccessat2, or 0 where there is none
        bool without_proc = false;
        int status;
        const char* err;
        uid_t owner_after;
    } CASES[] = {
        {"with CAP_DAC_OVERRIDE", {CAP_DAC_OVERRIDE}, 0, false, 0, "Skt1", NOBODY},
        {"without it", {}, 0, false, 2, REFUSED, OTHER_USER},
        {"with CAP_DAC_OVERRIDE, without faccessat2",
         {CAP_DAC_OVERRIDE},
         ENOSYS,
         false,
         0,
         "Skt1",
         NOBODY},
        {"without it or faccessat2", {}, ENOSYS, false, 2, REFUSED, OTHER_USER},
        {"with CAP_DAC_OVERRIDE, faccessat2 refused",
         {CAP_DAC_OVERRIDE},
         EPERM,
         false,
         0,
         "Skt1",
         NOBODY},
        {"without it, faccessat2 refused", {}, EPERM, false, 2, REFUSED, OTHER_USER},
        // The C library's faccessat, which would serve without /proc, answers the filter's EPERM
        // as it stands, and asks by the ids alone.
        {"with CAP_DAC_OVERRIDE, faccessat2 refused, without /proc",
         {CAP_DAC_OVERRIDE},
         EPERM,
         true,
         0,
         "Skt1",
         NOBODY},
        {"without it, faccessat2 refused, without /proc", {}, EPERM, true, 2, REFUSED, OTHER_USER},
    };
    fs::permissions(folder, fs::perms(0755));
    for (const char* name : {"out.txt", "err.txt"}) {
        WriteFile(name, "");
        fs::permissions(folder / name, fs::perms(0666));
    }
    for (const auto& test : CASES) {
        SCOPED_TRACE(test.name);
        fs::create_directory(folder / "own");
        ASSERT_EQ(chown((folder / "own").c_str(), NOBODY, NOGROUP), 0);
        WriteFile("own/d.nand", BlockOf('x'));
        ASSERT_EQ(chown((folder / "own/d.nand").c_str(), OTHER_USER, NOGROUP), 0);
        fs::permissions(folder / "own/d.nand", fs::perms(0644));

        const Outcome outcome =
            RunAs(JobOn("own/d.nand"),
                  service_user(test.capabilities, test.faccessat2_error, test.without_proc));
        if (outcome.status == 99) {
            std::cout << "skipped: " << test.name << ": it cannot be laid here\n";
            fs::remove_all(folder / "own");
            continue;
        }

        const struct stat status =
            EndedAs(outcome, test.status, test.err, "own/d.nand", test.owner_after);
        EXPECT_EQ(status.st_mode & 07777, 0644u);
        EXPECT_THAT(FilesIn("own"), ElementsAre("d.nand"));
        fs::remove_all(folder / "own");
    }
}

// Root of a container gives the new file back only an owner and a group that it maps: one that it
// does not map is shown to it as its own nobody's (65534), which is another. A group that the new
// file cannot have refuses the job where the group or the others have a right; an owner that it
// cannot have leaves the new file root's.
TEST_F(HostileFiles, RootOfAContainerNeverGivesADumpToItsNobody)
{
    const struct {
        mode_t mode; // others may write it, as root of the container is another user to it
        gid_t group;
        int status;
        const char* err;
        uid_t owner_after;
    } CASES[] = {
        {0666, UNMAPPED_GROUP, 2,
         "socket.1.file: cannot write .*d.nand: its new file cannot keep its group, which the "
         "job's user namespace does not map\n",
         UNMAPPED_USER},
        // A group of no user of root's, whose rights would be root's otherwise.
        {0606, 1000, 0, "Skt1", 0},
    };
    for (const auto& test : CASES) {
        SCOPED_TRACE(test.mode);
        WriteFile("d.nand", BlockOf('x'));
        ASSERT_EQ(chown((folder / "d.nand").c_str(), UNMAPPED_USER, test.group), 0);
        fs::permissions(folder / "d.nand", fs::perms(test.mode));

        const Outcome outcome = RunAs(JobOn("d.nand"), ROOT_OF_A_CONTAINER);

        const struct stat status =
            EndedAs(outcome, test.status, test.err, "d.nand", test.owner_after);
        EXPECT_EQ(status.st_gid, test.group);
        fs::remove(folder / "d.nand");
    }
}

// A save that fails on a full disk gives its room back before the next file is written, whether it
// is a dump or the read; the files that fit are saved whole.
TEST_F(HostileFiles, AFailedSaveGivesBackItsRoomAtOnce)
{
    const struct {
        const char* name;
        std::string job;
        const char* failure;
        std::string saved; // what disk/one.nand, which held two blocks of 'x', holds after
    } CASES[] = {
        {"a dump too large for the disk",
         IMAGE + SKIP +
             "[socket.1]\nfile = 'disk/big.nand'\nbad_blocks = [9]\n"
             "[socket.2]\nfile = 'disk/one.nand'\n",
         "cannot write .*disk/big.nand: No space left on device", IMAGE_BYTES},
        {"a read too large for the disk",
         "operations = ['read']\nread_to = 'disk/big.bin'\nblocks = [[0, 9]]\n" + SKIP +
             "[socket.1]\nfile = 'disk/one.nand'\n",
         "cannot write .*disk/big.bin: No space left on device", BlockOf('x') + BlockOf('x')},
    };
    for (const auto& test : CASES) {
        SCOPED_TRACE(test.name);
        // Room for the old dump of two blocks and six more, of the ten that the large file needs.
        MountTmpfs("disk", 8 * BLOCK);
        WriteFile("disk/one.nand", BlockOf('x') + BlockOf('x'));

        const Outcome outcome = Run(test.job);

        EXPECT_EQ(outcome.status, 2) << outcome.err;
        EXPECT_THAT(outcome.err, ContainsRegex(test.failure));
        EXPECT_THAT(outcome.err, Not(HasSubstr("one.nand")));
        EXPECT_TRUE(FileHolds("disk/one.nand", test.saved));
        EXPECT_THAT(FilesIn("disk"), ElementsAre("one.nand"));
        umount2((folder / "disk").c_str(), MNT_DETACH);
    }
}

// Another view of the dump's folder, reached while this job programs. Where the view's holds meet
// this job's, the other job is refused; where they do not, it runs, and this job's whole result,
// saved last, replaces the other's. Either way each status is true, and nothing is left beside the
// dump.
TEST_F(HostileFiles, AJobThroughAnotherViewOfTheFolderNeverTearsTheDump)
{
    const struct {
        const char* name;
        const char* needs;
        std::function<bool()> mount; // false where it cannot be mounted here
        const char* ours;            // the dump as this job names it
        const char* theirs;          // as the other job does
    } CASES[] = {
        {"a FUSE view of the folder", "bindfs", [&] { return MountView(); }, "real/d.nand",
         "view/d.nand"},
        {"a FUSE view of the folder, saved through the view", "bindfs", [&] { return MountView(); },
         "view/d.nand", "real/d.nand"},
        // The FUSE driver of exFAT fails on a rename over a file that is open twice, as a held
        // dump is here, so only the kernel's serves.
        {"another spelling on an exFAT volume", "mkfs.exfat",
         [&] {
             fs::create_directories(folder / "real");
             const std::string volume = (folder / "exfat.img").string();
             const std::string at = (folder / "real").string();
             if (Shell("truncate -s 64M " + volume + " && mkfs.exfat " + volume) != 0 ||
                 Shell("mount -t exfat -o loop " + volume + ' ' + at) != 0)
                 return false;
             Later([at] { Shell("umount " + at); });
             return true;
         },
         "real/D.nand", "real/d.nand"},
    };
    for (const auto& test : CASES) {
        SCOPED_TRACE(test.name);
        if (!Installed(test.needs)) {
            std::cout << "skipped: " << test.name << ": " << test.needs << " is missing\n";
            continue;
        }
        if (!test.mount()) {
            std::cout << "skipped: " << test.name << ": it cannot be mounted here\n";
            continue;
        }
        WriteFile(std::string(test.ours), BlockOf('x'));
        fs::permissions(folder / test.ours, fs::perms(0640));
        WriteFile("theirs.bin", BlockOf('t'));
        const std::string their_job = folder / "theirs.toml";
        WriteFile("theirs.toml", JobOn(test.theirs, "theirs.bin"));
        int their_status = -1;

        const Outcome outcome =
            RunOnCue({"--strict", JobPath(JobOn(test.ours))}, "\r\x1B[Kprogram", [&] {
                // Another program: the module is loaded once in a process.
                const int status = InChild([&] {
                    const int err = open((folder / "theirs.err").c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
                    dup2(err, STDERR_FILENO);
                    dup2(open("/dev/null", O_WRONLY | O_CLOEXEC), STDOUT_FILENO);
                    execl(NANDSITE, "nandsite", "--strict", their_job.c_str(), nullptr);
                    return 99;
                });
                their_status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            });

        EXPECT_THAT(outcome, FieldsAre(0, "socket 1: pass\n", _));
        if (their_status != 0) {
            EXPECT_THAT(std::make_pair(their_status, ReadFile("theirs.err")),
                        Pair(2, HasSubstr("d.nand is in use by another job\n")));
        }
        EXPECT_TRUE(FileHolds(test.ours, IMAGE_BYTES));
        EXPECT_EQ(fs::status(folder / test.ours).permissions(), fs::perms(0640));
        EXPECT_THAT(FilesIn(fs::path(test.ours).parent_path().string()),
                    ElementsAre(Not(StartsWith("."))));

        Undo();
        fs::remove_all(folder / "real");
        fs::remove_all(folder / "view");
    }
}

// A new file that a job is writing through one view of a folder is no leftover to a job that
// saves through the other, though their locks do not meet: it stays where it is.
TEST_F(HostileFiles, ANewFileWrittenThroughAnotherViewIsNoLeftover)
{
    if (!Installed("bindfs"))
        GTEST_SKIP() << "bindfs is missing";
    const struct {
        const char* writer; // the folder as the job that writes the new file reaches it
        const char* saver;  // as the job that saves beside it does
    } CASES[] = {{"real", "view"}, {"view", "real"}};
    for (const auto& test : CASES) {
        SCOPED_TRACE(std::string("written through ") + test.writer);
        ASSERT_TRUE(MountView());
        const std::string name = ".nandsite-0123456789abcdef.new";
        const int writing = open((folder / test.writer / name).c_str(),
                                 O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        ASSERT_GE(writing, 0);
        struct flock lock {};
        lock.l_type = F_WRLCK;
        ASSERT_EQ(fcntl(writing, F_OFD_SETLK, &lock), 0);

        EXPECT_THAT(Run(JobOn(std::string(test.saver) + "/d.nand")),
                    FieldsAre(0, "socket 1: pass\n", _));
        EXPECT_TRUE(fs::exists(folder / "real" / name));

        close(writing);
        Undo();
        fs::remove_all(folder / "real");
        fs::remove_all(folder / "view");
    }
}

// A folder that forbids the change refuses the job before it makes anything there, whether the job
// may list the folder or not: what it made could not be removed.
TEST_F(HostileFiles, AnAppendOnlyFolderGetsNothingFromTheJobThatItRefuses)
{
    fs::permissions(folder, fs::perms(01777));
    const struct {
        const char* name;
        mode_t mode; // of the folder "place", which another user owns
        bool as_nobody;
    } CASES[] = {
        {"a new dump, by root", 0755, false},
        {"a new dump, by a user who may not list the folder", 0333, true},
    };
    for (const auto& test : CASES) {
        SCOPED_TRACE(test.name);
        fs::create_directory(folder / "place");
        ASSERT_EQ(chown((folder / "place").c_str(), NOBODY, NOGROUP), 0);
        fs::permissions(folder / "place", fs::perms(test.mode));
        SetAttribute(folder / "place", FS_APPEND_FL, true);
        Later([this] { SetAttribute(folder / "place", FS_APPEND_FL, false); });

        const std::string job = JobOn("place/d.nand");
        int status = 0;
        std::string err;
        if (test.as_nobody) {
            status = RunAsNobody(job);
            err = ReadFile("err.txt");
        } else {
            const Outcome outcome = Run(job);
            status = outcome.status;
            err = outcome.err;
        }

        EXPECT_EQ(status, 2);
        EXPECT_THAT(err, MatchesRegex("nandsite: .*job.toml:6: socket.1.file: cannot write "
                                      ".*place/d.nand: its folder is append-only\n"));
        EXPECT_THAT(FilesIn("place"), IsEmpty());
        Undo();
        fs::remove_all(folder / "place");
    }
}

// The kernel's protections of a world-writable folder with the sticky bit, as /tmp is, against
// what another user planted there, seen by the job as the kernel's settings say; a job of root's
// would otherwise replace a file of root's that it did not name. The settings are shown to the
// job alone, in the test's namespace, so that the machine's stay as they are.
TEST_F(HostileFiles, AJobInASharedFolderOpensWhatTheKernelWouldOpenForItsUser)
{
    const auto show_setting = [&](const char* name, int value) {
        const fs::path shown = folder / (std::string("setting-") + name);
        WriteFile(shown.filename(), std::to_string(value) + "\n");
        const fs::path setting = fs::path("/proc/sys/fs") / name;
        if (mount(shown.c_str(), setting.c_str(), nullptr, MS_BIND, nullptr) != 0)
            return false;
        Later([setting] { umount2(setting.c_str(), MNT_DETACH); });
        return true;
    };
    const auto planted = [&](const fs::path& path) {
        ASSERT_EQ(lchown(path.c_str(), NOBODY, NOGROUP), 0);
    };
    const std::string refused_link = "another user's link in a shared folder, which the kernel "
                                     "follows only for its owner";
    const struct {
        const char* name;
        int setting;               // of both protections
        std::function<void()> lay; // in "shared", beside root's "private/v.nand"
        std::string job;
        const std::string refusal; // empty where the job passes
        const char* file;          // what the job must leave as it was, or have saved
    } CASES[] = {
        {"another user's link to root's file, as the dump", 1,
         [&] {
             fs::create_symlink("../private/v.nand", folder / "shared/d.nand");
             planted(folder / "shared/d.nand");
         },
         JobOn("shared/d.nand"), "socket.1.file: cannot write .*shared/d.nand: " + refused_link,
         "private/v.nand"},
        {"another user's link to root's file, as the read", 1,
         [&] {
             fs::create_symlink("../private/v.nand", folder / "shared/back.bin");
             planted(folder / "shared/back.bin");
         },
         "operations = ['read']\nread_to = 'shared/back.bin'\nblocks = [[0, 1]]\n" + SKIP +
             "[socket.1]\n",
         "read_to: cannot write .*shared/back.bin: " + refused_link, "private/v.nand"},
        {"another user's file", 1,
         [&] {
             WriteFile("shared/d.nand", BlockOf('x'));
             planted(folder / "shared/d.nand");
         },
         JobOn("shared/d.nand"),
         "socket.1.file: cannot write .*shared/d.nand: another user's file in a shared folder, "
         "which the kernel lets nobody else open to write",
         "shared/d.nand"},
        {"a link of the folder's owner", 1,
         [&] { fs::create_symlink("../private/v.nand", folder / "shared/d.nand"); },
         JobOn("shared/d.nand"), "", "private/v.nand"},
        {"another user's link where the kernel follows it", 0,
         [&] {
             fs::create_symlink("../private/v.nand", folder / "shared/d.nand");
             planted(folder / "shared/d.nand");
         },
         JobOn("shared/d.nand"), "", "private/v.nand"},
    };
    for (const auto& test : CASES) {
        SCOPED_TRACE(test.name);
        if (!show_setting("protected_symlinks", test.setting) ||
            !show_setting("protected_regular", test.setting))
            GTEST_SKIP() << "the kernel's settings cannot be shown to the job alone here: "
                         << std::strerror(errno);
        fs::create_directory(folder / "shared");
        fs::permissions(folder / "shared", fs::perms(01777));
        fs::create_directory(folder / "private");
        fs::permissions(folder / "private", fs::perms(0700));
        WriteFile("private/v.nand", BlockOf('x'));
        test.lay();

        const Outcome outcome = Run(test.job);

        if (test.refusal.empty()) {
            EXPECT_THAT(outcome, FieldsAre(0, "socket 1: pass\n", _));
            EXPECT_TRUE(FileHolds(test.file, IMAGE_BYTES));
        } else {
            EXPECT_THAT(
                outcome,
                FieldsAre(2, "",
                          MatchesRegex("nandsite: .*job.toml:[0-9]+: " + test.refusal + "\n")));
            EXPECT_TRUE(FileHolds(test.file, BlockOf('x')));
        }
        Undo();
        fs::remove_all(folder / "shared");
        fs::remove_all(folder / "private");
    }
}

// What the job reads, as a hostile machine lays it. A device named as the image is refused before
// it is opened: one that no driver serves would answer an open with ENXIO. Without /proc a file is
// opened by its name again, and kept where it is the one that was looked at: the job runs as on
// any machine, and says nothing more. A writer of
// another user's image is seen where the job may take a lease on the file, as root may with
// CAP_LEASE: the job is refused; where it may not, or where the kernel does not see the writer, as
// behind a FUSE view, the job runs and says so.
TEST_F(HostileFiles, WhatTheJobReadsIsLookedAtFirstAndAWriterThatItCannotSeeIsNoted)
{
    int writer = -1;
    const auto write_image = [&](const std::string& name) {
        return [&, name] {
            WriteFile(name, IMAGE_BYTES);
            writer = open((folder / name).c_str(), O_WRONLY | O_CLOEXEC);
            return writer >= 0 && chown((folder / name).c_str(), NOBODY, NOGROUP) == 0;
        };
    };
    const std::string unseen = "nandsite: note: the kernel cannot tell whether another program is "
                               "writing the image .*";
    const struct {
        const char* name;
        std::function<bool()> lay; // false where it cannot be laid here
        const char* image;
        std::vector<std::string> prefix; // of the command that runs the job
        int status;
        std::string err;
    } CASES[] = {
        {"a device that no driver serves, as the image",
         [&] { return mknod((folder / "dev.bin").c_str(), S_IFCHR | 0600, makedev(0, 0)) == 0; },
         "dev.bin",
         {},
         2,
         "job.toml:1: image: cannot read .*dev.bin: not a regular file\n"},
        {"another user's image that a program writes, by root",
         write_image("image.bin"),
         "image.bin",
         {},
         2,
         "job.toml:1: image: cannot read .*image.bin: a file that another program has open for "
         "writing\n"},
        {"another user's image that a program writes, by root without CAP_LEASE",
         write_image("image.bin"),
         "image.bin",
         {"setpriv", "--inh-caps=-lease", "--bounding-set=-lease"},
         0,
         unseen + "image.bin: only its owner, or a process with CAP_LEASE, is told\n"},
        {"no /proc, as in a sandbox, with a dump that the job holds and replaces",
         [&] {
             WriteFile("image.bin", IMAGE_BYTES);
             WriteFile("d.nand", BlockOf('x'));
             if (UNDER_SANITIZERS || mount("tmpfs", "/proc", "tmpfs", 0, nullptr) != 0)
                 return false;
             Later([] { umount2("/proc", MNT_DETACH); });
             return true;
         },
         "image.bin",
         {},
         0,
         "^FlashAlg.*Skt1 bad blocks= < 0>\n$"},
        {"an image that a program writes behind a FUSE view",
         [&] { return Installed("bindfs") && MountView() && write_image("real/image.bin")(); },
         "view/image.bin",
         {},
         0,
         unseen + "view/image.bin: a FUSE volume shows the kernel only the writers that go "
                  "through it\n"},
        {"an image that a file is bound over, as a container's volume is",
         [&] {
             WriteFile("bound.bin", IMAGE_BYTES);
             WriteFile("image.bin", "");
             if (mount((folder / "bound.bin").c_str(), (folder / "image.bin").c_str(), nullptr,
                       MS_BIND, nullptr) != 0)
                 return false;
             Later([this] { umount2((folder / "image.bin").c_str(), MNT_DETACH); });
             return true;
         },
         "image.bin",
         {},
         0,
         "Skt1"},
    };
    for (const auto& test : CASES) {
        SCOPED_TRACE(test.name);
        if (!test.lay() || (!test.prefix.empty() && !Installed(test.prefix.front()))) {
            std::cout << "skipped: " << test.name << ": it cannot be laid here\n";
            continue;
        }
        const std::string job = JobPath(JobOn("d.nand", test.image));
        const int status = InChild([&] {
            dup2(open((folder / "out.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600), 1);
            dup2(open((folder / "err.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600), 2);
            std::vector<const char*> command;
            for (const std::string& word : test.prefix)
                command.push_back(word.c_str());
            for (const char* word : {NANDSITE, "--strict", job.c_str()})
                command.push_back(word);
            command.push_back(nullptr);
            execvp(command.front(), const_cast<char* const*>(command.data()));
            return 99;
        });

        EXPECT_THAT(std::make_tuple(WIFEXITED(status) ? WEXITSTATUS(status) : -1,
                                    ReadFile("out.txt"), ReadFile("err.txt")),
                    FieldsAre(test.status, test.status == 0 ? "socket 1: pass\n" : "",
                              ContainsRegex(test.err)));
        close(std::exchange(writer, -1));
        Undo();
        for (const char* name : {"dev.bin", "image.bin", "d.nand", "real", "view"})
            fs::remove_all(folder / name);
    }
}

// An image behind a FUSE view that changes while the job runs: rewritten in place after it was
// programmed, where the view answers its old times and the kernel keeps its old pages, so that
// the verify passes against what was programmed; or, after its last read, cut short where it was
// blank, or grown where the parts were given blank (the second window of 16 blocks lies past its
// end), where the kernel reads it only as far as the
// size that it last heard of. The bytes read afresh, and the size asked of the daemon, decide: the
// job never passes, and the dump holds what was programmed.
TEST_F(HostileFiles, AnImageChangedBehindAFuseViewNeverPasses)
{
    const std::string view_program =
        (fs::path(SOURCE_ROOT) / "tests/site/runner/failing-view").string();
    const std::string keeps = view_program + " keep-attributes";
    const std::string blank = BlockOf('\xFF');
    const struct {
        const char* name;
        std::string mount; // the command, less the folder and the view
        std::string image;
        const char* cue;
        std::string written; // from the image's start, in place
        uint64_t size;       // of the image after the change
        std::string saved;   // what was programmed, to its last block that is not erased
    } CASES[] = {
        {"rewritten, bindfs -o ro", "bindfs -o ro", IMAGE_BYTES, "verify",
         BlockOf('c') + BlockOf('d'), 2 * BLOCK, IMAGE_BYTES},
        {"rewritten, a daemon that keeps attributes", keeps, IMAGE_BYTES, "verify",
         BlockOf('c') + BlockOf('d'), 2 * BLOCK, IMAGE_BYTES},
        {"cut short, bindfs -o ro", "bindfs -o ro", BlockOf('a') + blank, "verify: block 16", "",
         BLOCK, BlockOf('a')},
        {"cut short, a daemon that keeps attributes", keeps, BlockOf('a') + blank,
         "verify: block 16", "", BLOCK, BlockOf('a')},
        {"grown, bindfs -o ro", "bindfs -o ro", IMAGE_BYTES, "verify: block 16",
         IMAGE_BYTES + BlockOf('c'), 3 * BLOCK, IMAGE_BYTES},
    };
    for (const auto& test : CASES) {
        SCOPED_TRACE(test.name);
        const bool bindfs = test.mount.starts_with("bindfs");
        if (Shell(bindfs ? "bindfs --version" : "/usr/bin/python3 -c 'import fusepy'") != 0) {
            std::cout << "skipped: " << test.name << ": it cannot be laid here\n";
            continue;
        }
        fs::create_directories(folder / "real");
        fs::create_directories(folder / "view");
        WriteFile("real/image.bin", test.image);
        ASSERT_EQ(
            Shell(test.mount + ' ' + (folder / "real").string() + ' ' + (folder / "view").string()),
            0);
        Later([this] { Shell("fusermount -u " + (folder / "view").string()); });

        const Outcome outcome =
            RunOnCue({"--strict", JobPath("image = 'view/image.bin'\nblocks = [[0, 31]]\n" + SKIP +
                                          "[socket.1]\nfile = 'd.nand'\n")},
                     std::string("\r\x1B[K") + test.cue, [&] {
                         std::fstream file(folder / "real/image.bin",
                                           std::ios::binary | std::ios::in | std::ios::out);
                         file << test.written;
                         file.close();
                         fs::resize_file(folder / "real/image.bin", test.size);
                     });

        EXPECT_THAT(outcome, FieldsAre(2, "socket 1: pass\n",
                                       ContainsRegex("nandsite: cannot read .*view/image.bin: it "
                                                     "changed while the job ran\n")));
        EXPECT_TRUE(FileHolds("d.nand", test.saved));
        Undo();
        for (const char* name : {"d.nand", "real", "view"})
            fs::remove_all(folder / name);
    }
}

// A job that exits 0 has its results on disk: a file system shut down right after it, without
// writing out its log, keeps each dump that the job saved, and not the one before.
TEST_F(HostileFiles, AJobThatPassedKeepsItsResultsThroughAPowerCut)
{
    const struct {
        const char* type;
        const char* make;
    } CASES[] = {{"ext4", "mkfs.ext4 -q -F"}, {"xfs", "mkfs.xfs -q -f"}};
    for (const auto& test : CASES) {
        SCOPED_TRACE(test.type);
        if (const char* missing = MountDisk(test.type, test.make)) {
            std::cout << "skipped: " << test.type << ": " << missing << "\n";
            continue;
        }
        const std::string dumps = "[socket.2]\nfile = 'disk/e.nand'\n";
        WriteFile("before.bin", BlockOf('b') + BlockOf('b'));
        ASSERT_THAT(Run(JobOn("disk/d.nand", "before.bin") + dumps),
                    FieldsAre(0, "socket 1: pass\nsocket 2: pass\n", _));
        sync();

        ASSERT_THAT(Run(JobOn("disk/d.nand") + dumps),
                    FieldsAre(0, "socket 1: pass\nsocket 2: pass\n", _));
        ASSERT_NO_FATAL_FAILURE(CutPower());

        EXPECT_TRUE(FileHolds("disk/d.nand", IMAGE_BYTES));
        EXPECT_TRUE(FileHolds("disk/e.nand", IMAGE_BYTES));
        Undo();
        fs::remove(folder / "volume.img");
    }
}

// A save that fails keeps the old file under its name through a power cut right after the job:
// where a FUSE daemon hid the file and the job gave its name back, by a link or in a copy, the name
// is on disk again before the job ends, though the sync of a copy put the hiding on disk.
TEST_F(HostileFiles, AFailedSaveKeepsTheOldFileThroughAPowerCut)
{
    const fs::path view_program = fs::path(SOURCE_ROOT) / "tests/site/runner/failing-view";
    if (Shell("/usr/bin/python3 -c 'import fusepy'") != 0)
        GTEST_SKIP() << "python3-fusepy is missing";
    for (const char* how : {"rename", "rename-without-link"}) {
        SCOPED_TRACE(how);
        if (const char* missing = MountDisk("ext4", "mkfs.ext4 -q -F"))
            GTEST_SKIP() << missing;
        fs::create_directory(folder / "disk/real");
        fs::create_directory(folder / "view");
        WriteFile("disk/real/d.nand", BlockOf('x'));
        sync();
        ASSERT_EQ(Shell(view_program.string() + ' ' + how + ' ' + (folder / "disk/real").string() +
                        ' ' + (folder / "view").string()),
                  0);
        Later([this] { Shell("fusermount -u " + (folder / "view").string()); });

        ASSERT_THAT(Run(JobOn("view/d.nand")),
                    FieldsAre(2, "socket 1: pass\n",
                              ContainsRegex("cannot write .*view/d.nand: Input/output error\n")));
        ASSERT_NO_FATAL_FAILURE(CutPower());

        EXPECT_TRUE(FileHolds("disk/real/d.nand", BlockOf('x')));
        Undo();
        fs::remove_all(folder / "view");
        fs::remove(folder / "volume.img");
    }
}

// Other users' processes open what another user planted beside the dump, named like a new file of
// a job that was killed, for writing, again and again, while root's jobs run one after another:
// the kernel's word of them to a job that tests the leftover ends none of the jobs. One writer
// leaves the leftover free most often, for a job to test it; four are what the job must bear.
TEST_F(HostileFiles, NoOtherUsersWriterOfALeftoverEndsAJob)
{
    constexpr int JOBS = 100;
    fs::create_directory(folder / "shared");
    fs::permissions(folder, fs::perms(0755));
    fs::permissions(folder / "shared", fs::perms(01777));
    const std::string leftover = (folder / "shared/.nandsite-0123456789abcdef.new").string();
    const std::string job = JobPath(JobOn("shared/d.nand"));
    for (const int writers : {1, 4}) {
        SCOPED_TRACE(std::to_string(writers) + " writers");
        std::vector<pid_t> looping;
        for (int writer = 0; writer < writers; ++writer) {
            looping.push_back(fork());
            if (looping.back() == 0) {
                if (setgroups(0, nullptr) != 0 || setgid(NOGROUP) != 0 || setuid(NOBODY) != 0)
                    _exit(99);
                for (;;)
                    close(open(leftover.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666));
            }
        }
        Later([looping] {
            for (const pid_t writer : looping) {
                kill(writer, SIGKILL);
                waitpid(writer, nullptr, 0);
            }
        });

        std::map<std::string, int> ends;
        for (int run = 0; run < JOBS; ++run) {
            const int status = InChild([&] {
                dup2(open("/dev/null", O_WRONLY | O_CLOEXEC), STDOUT_FILENO);
                dup2(open("/dev/null", O_WRONLY | O_CLOEXEC), STDERR_FILENO);
                execl(NANDSITE, "nandsite", job.c_str(), nullptr);
                return 99;
            });
            ++ends[WIFSIGNALED(status) ? std::string("signal ") + strsignal(WTERMSIG(status))
                                       : "status " + std::to_string(WEXITSTATUS(status))];
        }

        EXPECT_THAT(ends, ElementsAre(Pair("status 0", JOBS)));
        Undo();
    }
}

// Another user's FUSE mount whose daemon never answers, on a name that the job would open: on that
// of a new file that a killed job left, on the dump's, or on the image's. The job never enters it,
// and so ends at once: it saves beside what it leaves alone, refuses a dump that it could not
// replace, or an image that is not a file. So it
// does where the kernel answers openat2 with ENOSYS, as under a filter of a container; where /proc
// is not mounted either, it cannot tell a mount from a file, and refuses the dump before it is
// entered. Should
// it wait on the daemon, the daemon is ended after a while, which ends any wait on its mount.
TEST_F(HostileFiles, AMountThatNeverAnswersStallsNoJob)
{
    const fs::path view_program = fs::path(SOURCE_ROOT) / "tests/site/runner/failing-view";
    if (Shell("/usr/bin/python3 -c 'import fusepy'") != 0)
        GTEST_SKIP() << "python3-fusepy is missing";
    constexpr int WAITS = 100; // of a tenth of a second
    const char* const LEFTOVER = ".nandsite-00000000000000cc.new";
    const char* const REFUSED =
        "socket.1.file: cannot write .*place/d.nand: a mount point, which cannot be replaced\n";
    const char* const NO_IMAGE = "image: cannot read .*place/image.bin: not a regular file\n";
    const struct {
        const char* name;
        const char* mounted_on; // in "place"
        bool without_openat2;
        bool without_proc;
        int status;
        const char* err; // what the job says, as a regular expression
    } CASES[] = {
        {"on a new file's name", LEFTOVER, false, false, 0, "Skt1"},
        {"on a new file's name, without openat2", LEFTOVER, true, false, 0, "Skt1"},
        {"on the dump", "d.nand", false, false, 2, REFUSED},
        {"on the dump, without openat2", "d.nand", true, false, 2, REFUSED},
        // Its root is a folder, and a file's type is told by the kernel without asking.
        {"on the image", "image.bin", false, false, 2, NO_IMAGE},
        {"on the image, without openat2", "image.bin", true, false, 2, NO_IMAGE},
        // Without /proc either, no mount can be told apart from a file.
        {"on the dump, without openat2 or /proc", "d.nand", true, true, 2,
         "socket.1.file: cannot write .*place/d.nand: the kernel cannot tell whether a file system "
         "is mounted on it without entering it \\(it has no openat2, and /proc is not mounted\\)\n"},
    };
    const bool can_hide_openat2 = CanHideOpenat2();
    for (const auto& test : CASES) {
        SCOPED_TRACE(test.name);
        if (test.without_openat2 && !can_hide_openat2) {
            std::cout << "skipped: " << test.name << ": no filter can hide openat2 here\n";
            continue;
        }
        if (test.without_proc && UNDER_SANITIZERS) {
            std::cout << "skipped: " << test.name << ": the sanitizers need /proc\n";
            continue;
        }
        fs::create_directories(folder / "real");
        fs::create_directories(folder / "place" / test.mounted_on);
        if (!fs::exists(folder / "place/image.bin"))
            WriteFile("place/image.bin", IMAGE_BYTES);
        const fs::path mount_point = folder / "place" / test.mounted_on;
        ASSERT_EQ(Shell(view_program.string() + " stall " + (folder / "real").string() + ' ' +
                        mount_point.string()),
                  0);
        Later([mount_point] { umount2(mount_point.c_str(), MNT_DETACH); });
        pid_t daemon = 0;
        for (int wait = 0; wait < WAITS && daemon == 0; ++wait) {
            std::istringstream(ReadFile("real/daemon.pid")) >> daemon;
            if (daemon == 0)
                usleep(100'000);
        }
        ASSERT_NE(daemon, 0) << "the daemon did not start";
        const auto end_daemon = [daemon] { kill(daemon, SIGKILL); };
        Later(end_daemon);

        const pid_t job = fork();
        if (job == 0) {
            if (test.without_proc && !WithoutProc())
                _exit(98);
            if (test.without_openat2 && !WithoutOpenat2())
                _exit(99);
            const Outcome outcome = Run(JobOn("place/d.nand", "place/image.bin"));
            std::ofstream(folder / "job.err") << outcome.err;
            _exit(outcome.status);
        }
        int status = 0;
        bool ended = false;
        for (int wait = 0; wait < WAITS && !ended; ++wait) {
            ended = waitpid(job, &status, WNOHANG) == job;
            if (!ended)
                usleep(100'000);
        }
        if (!ended) {
            end_daemon();
            waitpid(job, &status, 0);
        }

        EXPECT_TRUE(ended) << "the job waited on the mount";
        EXPECT_THAT(
            std::make_pair(WIFEXITED(status) ? WEXITSTATUS(status) : -1, ReadFile("job.err")),
            Pair(test.status, ContainsRegex(test.err)));
        Undo();
        fs::remove_all(folder / "real");
        fs::remove_all(folder / "place");
    }
}

// Fewer descriptors than a job needs, at each limit from the least with which the program starts
// to the first with which the job passes: the job ends with status 2, naming the shortage, and
// each dump holds what it held before, a missing one missing, or, where its save came before the
// shortage, the whole result. A shortage is never taken for another file or none.
TEST_F(HostileFiles, AShortageOfDescriptorsIsNamedAndLeavesNothingThatTheJobMade)
{
    if (UNDER_SANITIZERS)
        GTEST_SKIP() << "the sanitizers need descriptors of their own";
    constexpr rlim_t MOST = 64;
    const std::string job = JobPath(JobOn("d.nand") + "[socket.2]\nfile = 'e.nand'\n");
    const auto run = [&](rlim_t limit, const char* argument) {
        const int status = InChild([&] {
            const int err =
                open((folder / "err.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
            dup2(err, STDERR_FILENO);
            dup2(open("/dev/null", O_WRONLY | O_CLOEXEC), STDOUT_FILENO);
            const rlimit fewer{limit, limit};
            if (setrlimit(RLIMIT_NOFILE, &fewer) != 0)
                return 98;
            execl(NANDSITE, "nandsite", "--strict", argument, nullptr);
            return 99;
        });
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    };
    for (const bool dumps_exist : {false, true}) {
        SCOPED_TRACE(dumps_exist ? "over dumps" : "where there were no dumps");
        const auto as_before_or_saved = [&](const char* dump) {
            const std::string held = ReadFile(dump);
            if (held == IMAGE_BYTES)
                return true;
            return dumps_exist ? held == BlockOf('x') : !fs::exists(folder / dump);
        };
        int refused = 0;
        rlim_t limit = 3;
        for (; limit <= MOST; ++limit) {
            for (const char* dump : {"d.nand", "e.nand"}) {
                fs::remove(folder / dump);
                if (dumps_exist)
                    WriteFile(dump, BlockOf('x'));
            }
            if (run(limit, "--version") != 0)
                continue;
            const int status = run(limit, job.c_str());
            if (status == 0)
                break;
            SCOPED_TRACE("at most " + std::to_string(limit) + " descriptors");
            ++refused;
            EXPECT_THAT(std::make_pair(status, ReadFile("err.txt")),
                        Pair(2, HasSubstr(": Too many open files\n")));
            EXPECT_TRUE(as_before_or_saved("d.nand"));
            EXPECT_TRUE(as_before_or_saved("e.nand"));
            for (const auto& entry : fs::directory_iterator(folder))
                EXPECT_THAT(entry.path().filename().string(), Not(StartsWith(".nandsite-")));
        }
        EXPECT_LE(limit, MOST) << "the job never passed";
        EXPECT_GT(refused, 0) << "no limit was too low for the job";
        EXPECT_TRUE(FileHolds("d.nand", IMAGE_BYTES));
        EXPECT_TRUE(FileHolds("e.nand", IMAGE_BYTES));
    }
}

// The save takes the file system's calls at their word, through a FUSE view whose writes fail as
// some daemons' do: a write that only its close reports as failed, a write cut short by a signal,
// which is made again, a rename that fails after the daemon hid the dump that the job holds open,
// on a daemon that can link the dump back and on one that cannot, and a rename that a Ctrl-C cut
// short, which is made again and ends the job as interrupted, or that the daemon had made all the
// same, which the kernel does not yet show; so too the new file's fstat and the look-up of its
// name, cut short by a Ctrl-C. What fails leaves the dump as it was and nothing beside it.
TEST_F(HostileFiles, ASaveTakesTheFileSystemsAnswersAtTheirWord)
{
    const fs::path view_program = fs::path(SOURCE_ROOT) / "tests/site/runner/failing-view";
    if (Shell("/usr/bin/python3 -c 'import fusepy'") != 0)
        GTEST_SKIP() << "python3-fusepy is missing";
    const struct {
        const char* how;
        int status;
        const char* err; // what the job says, as a regular expression
        bool saved;
    } CASES[] = {
        {"close", 2, "nandsite: cannot write .*view/d.nand: Input/output error\n", false},
        {"interrupt", 0, "Skt1", true},
        {"rename", 2, "nandsite: cannot write .*view/d.nand: Input/output error\n", false},
        {"rename-without-link", 2, "nandsite: cannot write .*view/d.nand: Input/output error\n",
         false},
        {"interrupt-rename", 130, "nandsite: the job was interrupted\n$", true},
        {"interrupt-after-rename", 130, "nandsite: the job was interrupted\n$", true},
        {"interrupt-stat", 130, "nandsite: the job was interrupted\n$", true},
    };
    for (const auto& test : CASES) {
        SCOPED_TRACE(test.how);
        fs::create_directories(folder / "real");
        fs::create_directories(folder / "view");
        WriteFile("real/d.nand", BlockOf('x'));
        ASSERT_EQ(Shell(view_program.string() + ' ' + test.how + ' ' + (folder / "real").string() +
                        ' ' + (folder / "view").string()),
                  0);
        Later([this] { Shell("fusermount -u " + (folder / "view").string()); });

        const Outcome outcome = Run(JobOn("view/d.nand"));

        EXPECT_THAT(outcome, FieldsAre(test.status, "socket 1: pass\n", ContainsRegex(test.err)));
        EXPECT_TRUE(FileHolds("real/d.nand", test.saved ? IMAGE_BYTES : BlockOf('x')));
        EXPECT_THAT(FilesIn("real"), ElementsAre("d.nand"));
        Undo();
        fs::remove_all(folder / "real");
        fs::remove_all(folder / "view");
    }
}

} // namespace
