// Text-file channels and the one pending I/O error: result codes, silence while a code
// is pending, reading with CR LF and Ctrl-Z, saves that fail whole, the null device,
// appending and renaming.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include "platform/console_io.h"
#include "platform/files.h"
#include "platform/fingerprint.h"
#include "platform/io_codes.h"
#include "platform/screen.h"
#include "platform/text_channel.h"
#include "platform_fixture.h"

namespace {

// What reading gives up to the end of the file or its Ctrl-Z.
std::string ReadAll(TextChannel& channel) {
    std::string_view text = channel.UnreadText();
    // find gives npos when there is no mark, and substr cuts that to the length, so a text without
    // Ctrl-Z comes back whole. A mark at offset 0 gives an empty string.
    size_t mark = text.find(char(EndOfFileMark));
    return std::string(text.substr(0, mark));
}

// What decides the code is where the name leads once links are followed: link.DAT reaches a
// regular file and opens, dangling.DAT reaches nothing and counts as not found, and loop.DAT never
// reaches a file. A missing directory gives the same code as a missing file, while a regular file
// used as a directory has a code of its own.
TEST(Files, OpenReadResultCodes) {
    struct Case {
        const char* Name;
        IoCode Code;
    } cases[] = {
        {"present.DAT", IoOk},
        {"missing.DAT", IoFileNotFound},
        {"adir", IoNotAFile},
        {"present.DAT/below", IoPathNotFound},
        {"nodir/x.DAT", IoFileNotFound},
        {"NUL", IoOk},
        // Opened without blocking, so a FIFO with no writer is refused, not waited on.
        {"fifo.DAT", IoNotAFile},
        {"device.DAT", IoNotAFile},
        {"link.DAT", IoOk},
        {"dangling.DAT", IoFileNotFound},
        {"loop.DAT", IoNotAFile},
    };
    FreshScreen run;
    TempDir dir;
    TempDir::Write("present.DAT", "x");
    std::filesystem::create_directory("adir");
    ASSERT_EQ(mkfifo("fifo.DAT", 0644), 0);
    std::filesystem::create_symlink("/dev/zero", "device.DAT");
    std::filesystem::create_symlink("present.DAT", "link.DAT");
    std::filesystem::create_symlink("gone.DAT", "dangling.DAT");
    std::filesystem::create_symlink("loop.DAT", "loop.DAT");
    for (const Case& c : cases) {
        TextChannel channel;
        channel.Bind(c.Name);
        channel.OpenRead();
        EXPECT_EQ(IoResult(), c.Code) << c.Name;
        EXPECT_EQ(IoResult(), 0) << c.Name;  // reading the code cleared it
        channel.Close();
    }
}

// The file is opened before the errors are recorded, so it is the pending code and not a failed
// open that holds back the reads. The same channel then has to deliver its text once IoResult has
// taken the code.
TEST(Files, PendingCodeSilencesScreenAndReadsUntilRead) {
    FreshScreen run;
    TempDir dir;
    TempDir::Write("a.DAT", "abc");
    TextChannel channel;
    channel.Bind("a.DAT");
    channel.OpenRead();
    RecordIoError(IoDiskFull);
    RecordIoError(IoDeviceFault);  // only the first counts
    ConsoleWrite("hidden");
    ConsoleWriteLine("hidden");
    // Six blanks, the length of "hidden", and the cursor still on row 1: neither text reached the
    // screen, nor did the line end of the second.
    EXPECT_EQ(ScreenRowText(Screen, 1).substr(0, 6), "      ");
    EXPECT_EQ(CursorRow(), 1);
    EXPECT_TRUE(channel.Buffered().empty());
    EXPECT_FALSE(channel.ReadMore());
    EXPECT_TRUE(IoErrorPending());
    EXPECT_EQ(IoResult(), IoDiskFull);
    EXPECT_FALSE(IoErrorPending());
    ConsoleWrite("shown");
    EXPECT_EQ(ScreenRowText(Screen, 1).substr(0, 5), "shown");
    EXPECT_EQ(ReadAll(channel), "abc");  // nothing was consumed while silenced
}

// IoDiskFull is pending before each open. Where it is still there afterwards, the open succeeded
// and left the old code alone; another code means that the open really ran, failed and put its own
// in place. RecordIoError differs: there the first code stays.
TEST(Files, OpeningRunsWhilePendingAndOnlyAFailureReplacesTheCode) {
    struct Case {
        const char* Name;
        void (*Open)(TextChannel&);
        IoCode Code;
    } cases[] = {
        {"read of a present file", [](TextChannel& c) { c.Bind("a.DAT"); c.OpenRead(); }, IoDiskFull},
        {"read of a missing file", [](TextChannel& c) { c.Bind("none"); c.OpenRead(); }, IoFileNotFound},
        {"create", [](TextChannel& c) { c.Bind("new.DAT"); c.Create(); }, IoDiskFull},
        {"create of a directory", [](TextChannel& c) { c.Bind("adir"); c.Create(); }, IoNotAFile},
    };
    for (const Case& c : cases) {
        FreshScreen run;
        TempDir dir;
        TempDir::Write("a.DAT", "abc");
        TempDir::Write("b.DAT", "b");
        std::filesystem::create_directory("adir");
        RecordIoError(IoDiskFull);
        TextChannel channel;
        c.Open(channel);
        EXPECT_EQ(IoResult(), c.Code) << c.Name;
        channel.Close();
        IoResult();
    }
}

TEST(Files, ReadingStopsAtCtrlZAndSkipsNothing) {
    // Bytes goes into the file, Read is what must come back. In the second row the literal is
    // split after the Ctrl-Z because a hex escape takes in every hex digit that follows, and c and
    // d are hex digits.
    struct Case {
        std::string Bytes, Read;
    } cases[] = {
        {"101\r\n142750\r\n", "101\r\n142750\r\n"},
        {"ab\r\n\x1a" "cd", "ab\r\n"},
        {"\x1a", ""},
        {"", ""},
        {" \t\r\n", " \t\r\n"},  // blanks before the end are not the end
        {"a\0b", "a"},
    };
    // The table's literal ends at its NUL when it becomes a string, which leaves just "a". Giving
    // the length 3 brings in all three bytes, so the case shows that a zero byte does not end the
    // reading.
    cases[5].Bytes = std::string("a\0b", 3);
    cases[5].Read = std::string("a\0b", 3);
    FreshScreen run;
    TempDir dir;
    for (const Case& c : cases) {
        TempDir::Write("t.DAT", c.Bytes);
        TextChannel channel;
        channel.Bind("t.DAT");
        channel.OpenRead();
        ASSERT_EQ(IoResult(), 0);
        EXPECT_EQ(ReadAll(channel), c.Read);
        channel.Close();
    }
}

// A reading that sums what it reads gives the file's fingerprint, whatever the pieces it
// is read in and however much of them is consumed between them.
TEST(Files, AReadingSummedIsTheFilesFingerprint) {
    // 8001 bytes with the Ctrl-Z at offset 5000. In pieces of 4096 it falls in the second piece,
    // in pieces of 100 it opens the fifty-first, and at 64 KB the whole file fits in one.
    const std::string longer = std::string(5000, 'x') + "\x1a" + std::string(3000, 'y');
    const struct Case {
        std::string Bytes;
        size_t Piece;
    } cases[] = {
        {"", 64 * 1024}, {"101\r\n", 64 * 1024}, {longer, 64 * 1024}, {longer, 100}, {longer, 4096},
    };
    FreshScreen run;
    TempDir dir;
    // Put back however the test ends: later tests read in the usual pieces.
    struct PieceKept {
        size_t Piece = ReadPieceBytes;
        ~PieceKept() { ReadPieceBytes = Piece; }
    } kept;
    for (const Case& c : cases) {
        ReadPieceBytes = c.Piece;
        TempDir::Write("t.DAT", c.Bytes);
        TextChannel channel;
        channel.Bind("t.DAT");
        channel.OpenRead();
        ASSERT_EQ(IoResult(), 0);
        RunningChecksum sum;
        channel.SumReads(sum);
        // Half of what is buffered is skipped, rounded down, so unread bytes can be left over when
        // ReadMore brings the next piece. They must be neither lost from the sum nor counted
        // twice. The first skip comes before any ReadMore and is 0 for the empty file.
        do channel.SkipRead(channel.Buffered().size() / 2);
        while (channel.ReadMore());
        channel.Close();
        FileFingerprint print;
        ASSERT_EQ(FingerprintFile("t.DAT", print), 0);
        EXPECT_EQ(sum.Size(), print.Size) << c.Bytes.size() << " in " << c.Piece;
        EXPECT_EQ(sum.Sum(), print.Sum) << c.Bytes.size() << " in " << c.Piece;
    }
}

TEST(Files, CreateWritesCrLfLinesAndReplacesTheOldFile) {
    FreshScreen run;
    TempDir dir;
    TempDir::Write("Tavol1.DAT", "old contents\r\n");
    TextChannel channel;
    channel.Bind("Tavol1.DAT");
    channel.Create();
    channel.WriteLine("DEP");
    channel.Write("142753");
    channel.WriteLine();
    EXPECT_EQ(TempDir::Read("Tavol1.DAT"), "old contents\r\n");  // until it is closed
    EXPECT_EQ(channel.Close(), 0);
    EXPECT_EQ(TempDir::Read("Tavol1.DAT"), "DEP\r\n142753\r\n");
    EXPECT_EQ(dir.Listing(), "Tavol1.DAT ");
    EXPECT_EQ(IoResult(), 0);
}

TEST(Files, CreatedFileHasTheModeOfAPlainCreate) {
    FreshScreen run;
    TempDir dir;
    // With this mask a plain create asks for 0666 and gets 0666 & ~022 = 0644. The second file
    // already exists with 0640, and saving over it must keep that mode although the contents are
    // replaced.
    mode_t old = umask(022);
    TextChannel channel;
    channel.Bind("new.DAT");
    channel.Create();
    channel.Close();
    TempDir::Write("kept.DAT", "x");
    chmod("kept.DAT", 0640);
    channel.Bind("kept.DAT");
    channel.Create();
    channel.Close();
    // The mask belongs to the whole process, so it is put back before the ASSERTs below, which can
    // leave the test early.
    umask(old);
    struct stat info {};
    ASSERT_EQ(stat("new.DAT", &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0644u);
    ASSERT_EQ(stat("kept.DAT", &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0640u);
}

// A file size limit in force for the life of one test.
struct SizeLimit {
    rlimit Saved{};
    explicit SizeLimit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &Saved);
        rlimit limit = Saved;
        // Only the soft limit is lowered. The hard limit stays, so the destructor can raise the
        // soft one again without privileges.
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~SizeLimit() { setrlimit(RLIMIT_FSIZE, &Saved); }
};

TEST(Files, SaveThatFailsPartWayLeavesTheOldFileWhole) {
    FreshScreen run;  // SIGXFSZ is ignored from here on, so the limit gives a failed write
    TempDir dir;
    const std::string old = "101\r\n142750\r\n-2.5500000000E+01\r\n";
    TempDir::Write("Tavol1.DAT", old);
    IoCode code = IoOk;
    {
        // Each line is 10 characters and CR LF, so 20000 of them make 240000 bytes against a limit
        // of 102400. The inner block lifts the limit before the checks, which is why the code is
        // kept in a variable outside it.
        SizeLimit limit(100 * 1024);
        TextChannel channel;
        channel.Bind("Tavol1.DAT");
        channel.Create();
        for (int i = 0; i < 20000; ++i) channel.WriteLine("DEP       ");
        code = channel.Close();
    }
    EXPECT_EQ(code, IoDiskFull);
    EXPECT_EQ(TempDir::Read("Tavol1.DAT"), old);
    EXPECT_EQ(dir.Listing(), "Tavol1.DAT ");
    EXPECT_EQ(IoResult(), IoDiskFull);
}

// Create runs although a code is pending, but the line written after it is dropped, so the new
// file would be incomplete. Close refuses to replace the old one in both cases. With the code
// still pending it returns that code; once someone has read it, Close returns IoTextDropped, which
// is not left pending: IoResult gives IoOk afterwards.
TEST(Files, SaveSilencedByAnEarlierErrorDoesNotReplaceTheOldFile) {
    struct Case {
        const char* Name;
        bool ReadBeforeClose;  // someone read the code while the save was silenced
        IoCode Closed, PendingAfter;
    } cases[] = {
        {"the code left pending", false, IoDeviceFault, IoDeviceFault},
        {"the code read before the close", true, IoTextDropped, IoOk},
    };
    for (const Case& c : cases) {
        FreshScreen run;
        TempDir dir;
        TempDir::Write("Tavol1.DAT", "kept\r\n");
        RecordIoError(IoDeviceFault);  // say the printer failed and nobody read the code
        TextChannel channel;
        channel.Bind("Tavol1.DAT");
        channel.Create();
        channel.WriteLine("new");
        if (c.ReadBeforeClose) IoResult();
        EXPECT_EQ(channel.Close(), c.Closed) << c.Name;
        EXPECT_EQ(TempDir::Read("Tavol1.DAT"), "kept\r\n") << c.Name;
        EXPECT_EQ(dir.Listing(), "Tavol1.DAT ") << c.Name;
        EXPECT_EQ(IoResult(), c.PendingAfter) << c.Name;
    }
}

// The directory does not exist, so Create fails and its code silences the WriteLine. Close returns
// the same code and leaves it pending, so a caller can learn of the failure from either place.
TEST(Files, CreateThatCannotStartReportsAtClose) {
    FreshScreen run;
    TempDir dir;
    TextChannel channel;
    channel.Bind("nodir/Tavol1.DAT");
    channel.Create();
    EXPECT_TRUE(IoErrorPending());
    channel.WriteLine("lost");
    EXPECT_EQ(channel.Close(), IoFileNotFound);
    EXPECT_EQ(IoResult(), IoFileNotFound);
}

TEST(Files, NullDeviceTakesEverythingAndLeavesNoFile) {
    FreshScreen run;
    TempDir dir;
    TextChannel channel;
    channel.Bind(NullDeviceName);
    channel.Create();
    channel.WriteLine("deleted entry");
    EXPECT_EQ(channel.Close(), 0);
    EXPECT_EQ(IoResult(), 0);
    EXPECT_EQ(dir.Listing(), "");
}

TEST(Files, ExistsAndRemove) {
    FreshScreen run;
    TempDir dir;
    TempDir::Write("Tavol3.DAT", "");
    std::filesystem::create_directory("adir");
    EXPECT_TRUE(FileExists("Tavol3.DAT"));
    EXPECT_FALSE(FileExists("adir"));
    EXPECT_FALSE(FileExists("tavol3.dat"));  // names are exact
    EXPECT_TRUE(RemoveFile("Tavol3.DAT"));
    EXPECT_FALSE(FileExists("Tavol3.DAT"));
    EXPECT_FALSE(RemoveFile("Tavol3.DAT"));
}

// Several errno values share a code: a full disk, a file size limit and a used-up quota all become
// 101. The numbers are written out here, so a changed value of a code shows up.
TEST(Files, ErrnoCodes) {
    struct Case {
        int Err, Code;
    } cases[] = {{ENOENT, 2},   {ENOTDIR, 3}, {EACCES, 5}, {EPERM, 5}, {EEXIST, 5},
                 {EISDIR, 5},   {ENOSPC, 101}, {EFBIG, 101}, {EDQUOT, 101}, {EPIPE, 160},
                 {EIO, 160},    {EBADF, 162}};
    for (const Case& c : cases) EXPECT_EQ(IoCodeFromErrno(c.Err), c.Code) << c.Err;
    EXPECT_EQ(IoErrorText(IoAccessDenied), "access denied");
    EXPECT_EQ(IoErrorText(IoDiskFull), "the disk is full or a file size limit was reached");
}

}  // namespace
