// The file that a job writes a dump or a read into before it replaces the old one.
#pragma once

#include "site/runner/Files.h"

namespace site {

// The job's own: no other job can open, write, rename or remove it. Where the file system allows,
// it has no name until it is complete (O_TMPFILE); elsewhere its name is one that no job chose
// before, such as ".nandsite-0123456789abcdef.new". Either way it is held while the job writes it
// by an open file description lock, which other jobs test for: a file held so is never read as
// an image, nor held as a dump, and what a job that was killed left is removed only when no
// process of the machine holds it or writes it.
class NewFile {
public:
    // Removes first what killed jobs left in the folder. Throws JobError, naming the file shown.
    NewFile(int folder, std::filesystem::path shown);
    ~NewFile();
    NewFile(const NewFile&) = delete;
    NewFile& operator=(const NewFile&) = delete;

    int Number() const { return m_file.Number(); }
    bool IsUnnamed() const { return m_name.empty(); }

    // Puts its contents on disk, gives it the name, over the old file that bore it, and then puts
    // the folder on disk; it holds the file there as a job holds its files until the new file is
    // destroyed. Throws JobError; where the rename fails, the old file, which the job holds open,
    // bears its name again, or the error says that it may be lost.
    void Replace(const std::string& name, int old_file);

private:
    void CreateUnnamed();
    void CreateNamed();
    void Link();

    int m_folder;
    std::filesystem::path m_shown;
    Descriptor m_file;
    std::string m_name; // empty while it has none
};

// Why the file of this descriptor may not be taken, where another job writes it as its new file,
// or another program holds a lock on it; else none.
const char* WriterOf(int descriptor);

// The link that names a descriptor's file: opening it opens that very file, whatever its name now
// leads to, also a file that a descriptor of O_PATH found. Any user may link an unnamed file
// through it, while a link from the descriptor itself takes a capability (CAP_DAC_READ_SEARCH) that
// few processes hold.
std::string LinkOf(int descriptor);

// 0 where no process of this machine has the file open for writing, by whatever name, view or
// namespace, as the kernel tells by the lease to read that it grants only then; else why it grants
// none: EAGAIN for such a process, EACCES where the job's user does not own the file and the job
// lacks CAP_LEASE, another error where the file system gives no leases. The descriptor must be
// open only to read. A job that writes its new file keeps it open for writing until it is renamed,
// and so does a FUSE daemon for a job that writes through its view. The lease is given back at
// once, so a process that opens the file meanwhile waits no longer than that, and the job never
// waits for it.
int LeaseRefusal(int descriptor);

// Why the kernel may not see every writer of the file, though it grants the lease: the file lies
// on a FUSE or a network volume. None where it sees them all.
const char* HiddenWriters(int descriptor);

// Whether the job may act on a file as its owner: it is its owner, or it holds CAP_FOWNER in its
// user namespace, over an owner that is mapped there. The kernel tells, as it lets only such a
// process read the file without updating its access time. The descriptor must be open to read or
// write the file.
bool MayActAsOwnerOf(int descriptor);

// Whether the job's user namespace maps a file's owner, or its group, as the job sees them. An id
// that it does not map is shown as the kernel's overflow id (65534), which a map such as a
// container's covers too: a group shown so is taken for one that is not mapped, and an owner shown
// so is mapped only where the job may act as its owner.
bool OwnerMapped(int descriptor);
bool GroupMapped(gid_t group);

// Gives the new file the old one's owner, where the job may: with CAP_CHOWN, over an owner that is
// mapped in its user namespace; never the owner that the kernel shows for one that is not. Made
// last, as the new file is the job's own until then.
void KeepOwner(int old_file, int new_file);

// Gives the new file the permissions of the old one: its access control list, its group, and its
// mode. Throws JobError, naming the old file shown, where the new file would otherwise give a
// right that the old one did not, also where the old file's access list cannot be read.
void KeepPermissions(int old_file, int new_file, const std::filesystem::path& shown);

} // namespace site
