/*
 * Drives the global gSystem through its handler list, message functions, exits, command line,
 * language, paths and timing. Test handlers and message functions append to sLog, so one string
 * shows both what ran and in which order; SetUp empties it for the next test. Calls that end the
 * process run in a child through EXPECT_EXIT and tell their story on stderr, while ConsoleCapture
 * collects console output in the parent.
 */
#include "base/system/ConsoleSystem.h"

#include "base/containers/PathString.h"
#include "base/system/Heap.h"
#include "base/system/SystemServices.h"
#include "base/system/Timer.h"
#include "host/system/HostConsoleSettings.h"
#include "host/system/HostOptions.h"
#include "host/system/HostReport.h"
#include "host/system/HostSystem.h"
#include "tests/support/ConsoleCapture.h"
#include "tests/support/GlobalStateGuards.h"

#include <cstdio>
#include <cstring>
#include <gtest/gtest.h>
#include <string>

namespace
{
// What the handlers and message functions of a test saw, in order.
std::string sLog;

// Holds copies of the strings, so a test can still read them after the text buffer of the
// reporting call is gone.
struct MessageCall
{
    std::string text;
    std::string caption;
    int reserved;
    int icon;
    int buttons;
};
MessageCall sLastMessage;
int sAnswer = 0;

// Null pointers are recorded as "(null)", since a std::string must not be built from null. The
// word added to sLog places the message among the handlers, and sAnswer lets a test choose the
// button that was pressed.
int RecordMessage(const char* text, const char* caption, int reserved, int icon, int buttons)
{
    sLastMessage = MessageCall{text ? text : "(null)", caption ? caption : "(null)", reserved, icon, buttons};
    sLog += "message ";
    return sAnswer;
}

// The context is a character code, so a handler added with 'A' leaves an "A" in the log.
void LogHandler(uintptr_t context)
{
    sLog += char(context);
}

// Lengthens the handler list from inside a handler, while the list is being run.
void AddsD(uintptr_t context)
{
    LogHandler(context);
    gSystem->AddHandler(LogHandler, 'D', false);
}

// Shortens the handler list from inside a handler. The record it removes is an earlier one, so the
// positions of those after it change under the running walk.
void RemovesA(uintptr_t context)
{
    LogHandler(context);
    gSystem->RemoveHandler(LogHandler, 'A');
}

class ConsoleSystemTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // gSystem is already usable here, because the guard members are constructed before SetUp
        // is called. Zero sends reports to the console instead of the message function.
        gSystem->mReportToMessageBox = 0;
        sLog.clear();
        sAnswer = 0;
        sLastMessage = {};
    }

    HostSettingsGuard mSettings;
    TimeGuard mTime;
    SystemObjectGuard mSystem;
};

// Counts records that match in both function and context, so a console handler registered twice
// shows up as 2.
int CountConsoleHandlers()
{
    int n = 0;
    for (const ReportHandlerRecord& record : GetReportHandlers())
    {
        n += record.mFunction == ConsoleReportHandler && record.mContext == 0;
    }
    return n;
}
} // namespace

TEST_F(ConsoleSystemTest, CreateAndDestroy)
{
    ASSERT_NE(gSystem, nullptr);
    EXPECT_EQ(gSystem->mActive, 1);
    EXPECT_EQ(gSystem->mMessageFunction, MessageBox);
    EXPECT_EQ(gSystem->GetDefaultMessageFunction(), MessageBox);
    EXPECT_EQ(gSystem->GetCommandLine().GetLength(), 0);
    EXPECT_EQ(gSystem->mHandlers.GetCount(), 0);
    EXPECT_EQ(CountConsoleHandlers(), 1);
    DestroySystem();
    EXPECT_EQ(gSystem, nullptr);
    EXPECT_EQ(CountConsoleHandlers(), 0);
    // Destroying when gSystem is already null must do nothing. The system is then created again,
    // and the count of 1 shows that the handler came back once.
    DestroySystem();
    CreateSystem();
    EXPECT_EQ(CountConsoleHandlers(), 1);
}

TEST_F(ConsoleSystemTest, ReportGoesToTheConsoleOrToTheMessageFunction)
{
    ConsoleCapture console;
    gSystem->Report("the text", "Caption");
    // Null text and caption print as empty strings, which leaves "() " and the line end.
    gSystem->Report(nullptr, nullptr);
    EXPECT_EQ(console.Take(), "(Caption) the text\n() \n");

    gSystem->mReportToMessageBox = 1;
    gSystem->mMessageFunction = RecordMessage;
    gSystem->Report("boxed", "Cap");
    // Nothing new was printed: a report goes either to the message function or to the console, not
    // to both.
    EXPECT_EQ(console.Take(), "");
    EXPECT_EQ(sLastMessage.text, "boxed");
    EXPECT_EQ(sLastMessage.caption, "Cap");
    EXPECT_EQ(sLastMessage.reserved, 0);
    EXPECT_EQ(sLastMessage.icon, 1);
    EXPECT_EQ(sLastMessage.buttons, 1);
}

TEST_F(ConsoleSystemTest, ErrorMessageReturnsTheAnswerAndExitsOnOne)
{
    {
        ConsoleCapture console;
        // The default MessageBox prints to the console and answers 0, so the call returns.
        EXPECT_EQ(gSystem->ErrorMessage("bad", "Error"), 0);
        EXPECT_EQ(console.Take(), "(Error) bad\n");
    }

    gSystem->mMessageFunction = RecordMessage;
    sAnswer = 7;
    EXPECT_EQ(gSystem->ErrorMessage("bad", "Error"), 7);
    EXPECT_EQ(sLastMessage.icon, 3);
    EXPECT_EQ(sLastMessage.buttons, 2);
    // Answer 1 ends the process, with status 0 although an error was shown, so this call has to
    // run in a child. Other answers, such as the 7 above, go back to the caller.
    sAnswer = 1;
    EXPECT_EXIT(gSystem->ErrorMessage("bad", "Error"), testing::ExitedWithCode(0), "");
}

// The message comes before the handlers, which run last first whether they were added as deferred
// or not: "message " followed by B and A. Unlike FatalErrorF, FatalError comes back to its caller,
// with the handler list emptied.
TEST_F(ConsoleSystemTest, FatalErrorShowsTheTextRunsTheHandlersAndReturns)
{
    gSystem->mMessageFunction = RecordMessage;
    gSystem->AddHandler(LogHandler, 'A', false);
    gSystem->AddHandler(LogHandler, 'B', true);
    gSystem->FatalError("broken");
    EXPECT_EQ(sLog, "message BA");
    EXPECT_EQ(sLastMessage.text, "broken");
    EXPECT_EQ(sLastMessage.caption, "FatalError");
    EXPECT_EQ(sLastMessage.icon, 3);
    EXPECT_EQ(sLastMessage.buttons, 1);
    EXPECT_EQ(gSystem->mHandlers.GetCount(), 0);
}

namespace
{
std::string sLongText;

// Prints a summary instead of the text: its length, and whether it equals the first characters of
// sLongText. That keeps the pattern in the test short for a text of thousands of characters.
int CheckFatalText(const char* text, const char* caption, int, int, int)
{
    size_t length = std::strlen(text);
    bool prefix = sLongText.compare(0, length, text) == 0;
    std::fprintf(stderr, "%s %zu %s\n", caption, length, prefix ? "prefix" : "other");
    return 0;
}
} // namespace

TEST_F(ConsoleSystemTest, FatalErrorFCutsLongTextsAndEndsWithAFailure)
{
    // Letters that change every seventh place (a, h, o and so on) let the prefix check notice a
    // piece taken from the wrong position. Of the 5000 characters 4095 are kept. "code 42" has 7
    // characters and is no prefix, so it reports "other".
    sLongText.assign(5000, 'x');
    for (size_t i = 0; i < sLongText.size(); i += 7)
    {
        sLongText[i] = char('a' + i % 26);
    }
    gSystem->mMessageFunction = CheckFatalText;
    gSystem->AddHandler(LogHandler, 'A', false);
    EXPECT_EXIT(gSystem->FatalErrorF("%s", sLongText.c_str()), testing::ExitedWithCode(1), "FatalError 4095 prefix");
    EXPECT_EXIT(gSystem->FatalErrorF("code %d", 42), testing::ExitedWithCode(1), "FatalError 7 other");
}

// The last argument of AddHandler marks a handler as deferred. A and C are, so they run as "CA"
// and leave the list, and B stays behind at index 0.
TEST_F(ConsoleSystemTest, RunDeferredHandlersRunsOnlyTheDeferredOnesLastFirst)
{
    gSystem->AddHandler(LogHandler, 'A', true);
    gSystem->AddHandler(LogHandler, 'B', false);
    gSystem->AddHandler(LogHandler, 'C', true);
    gSystem->RunDeferredHandlers();
    EXPECT_EQ(sLog, "CA");
    ASSERT_EQ(gSystem->mHandlers.GetCount(), 1);
    EXPECT_EQ(gSystem->mHandlers[0].mContext, uintptr_t('B'));
}

TEST_F(ConsoleSystemTest, RunDeferredHandlersStaysInsideAListThatShrinks)
{
    // C removes A while the walk stands on C; B, then nothing.
    gSystem->AddHandler(LogHandler, 'A', true);
    gSystem->AddHandler(LogHandler, 'B', true);
    gSystem->AddHandler(RemovesA, 'C', true);
    // The walk begins with three records. Once C has taken A out, an index based on the old count
    // could point past the end, and B has moved down a place but must still run exactly once.
    gSystem->RunDeferredHandlers();
    EXPECT_EQ(sLog, "CB");
    EXPECT_EQ(gSystem->mHandlers.GetCount(), 0);
}

TEST_F(ConsoleSystemTest, RunAllHandlersRunsLastFirstIncludingHandlersAddedMeanwhile)
{
    gSystem->AddHandler(LogHandler, 'A', false);
    gSystem->AddHandler(AddsD, 'B', true);
    gSystem->AddHandler(LogHandler, 'C', false);
    gSystem->RunAllHandlers();
    // B adds D at the end of the list, so D is the last record when B returns and runs before A,
    // which has waited since the start.
    EXPECT_EQ(sLog, "CBDA");
    EXPECT_EQ(gSystem->mHandlers.GetCount(), 0);
    // The list gives back its storage too, not just its records.
    EXPECT_EQ(gSystem->mHandlers.GetCapacity(), 0);

    sLog.clear();
    gSystem->AddHandler(LogHandler, 'A', false);
    gSystem->AddHandler(LogHandler, 'B', false);
    gSystem->AddHandler(RemovesA, 'C', false);
    gSystem->RunAllHandlers();
    EXPECT_EQ(sLog, "CB");
}

TEST_F(ConsoleSystemTest, RemoveAndPopHandler)
{
    gSystem->AddHandler(LogHandler, 'A', false);
    gSystem->AddHandler(LogHandler, 'B', false);
    gSystem->AddHandler(LogHandler, 'A', false);
    // A record is removed only when both function and context match, so neither of these two calls
    // finds one.
    gSystem->RemoveHandler(LogHandler, 'Z');
    gSystem->RemoveHandler(AddsD, 'A');
    EXPECT_EQ(gSystem->mHandlers.GetCount(), 3);
    // One call removes one record, the earliest match: A, B, A becomes B, A.
    gSystem->RemoveHandler(LogHandler, 'A');
    ASSERT_EQ(gSystem->mHandlers.GetCount(), 2);
    EXPECT_EQ(gSystem->mHandlers[0].mContext, uintptr_t('B'));

    // The result is the number of handlers left: 1, then 0, and 0 again on an empty list. Popping
    // drops a handler without running it, as the empty log shows.
    EXPECT_EQ(gSystem->PopHandler(), 1);
    EXPECT_EQ(gSystem->PopHandler(), 0);
    EXPECT_EQ(gSystem->PopHandler(), 0);
    EXPECT_EQ(sLog, "");

    gSystem->AddHandler(LogHandler, 'A', false);
    gSystem->RemoveHandler(LogHandler, 'A');
    EXPECT_EQ(gSystem->mHandlers.GetCapacity(), 0);
}

namespace
{
// Marks in the output the moment at which static objects are destroyed.
struct StaticObject
{
    ~StaticObject() { std::fputs("static ", stderr); }
};

void ExitFunctionA()
{
    std::fputs("A ", stderr);
}

// Exit functions typically release buffers kept for the whole run.
void* sKeptBlock = nullptr;

// Frees a heap block after the static destructors have run, so the heap must still work at that
// point.
void ExitFunctionB()
{
    Heap::Free(sKeptBlock);
    std::fputs("B ", stderr);
}

void ExitHandler(uintptr_t)
{
    std::fprintf(stderr, "handler(%s) ", gSystem ? "system" : "none");
    // A second exit from a handler returns at once and does not change the status.
    gSystem->Exit(9);
}

// The static object is constructed on the first call, so it exists only in the child that gets
// here. A is registered before B and therefore runs after it.
void ExitAfterSetUp(int code)
{
    static StaticObject object;
    sKeptBlock = Heap::Allocate(4096);
    AddExitCallback(ExitFunctionA);
    AddExitCallback(ExitFunctionB);
    gSystem->AddHandler(ExitHandler, 0, false);
    gSystem->mMessageFunction = RecordMessage;
    gSystem->Exit(code);
}

void FatalHandler(uintptr_t)
{
    gSystem->FatalErrorF("fatal while exiting");
}

void CheckSystemGone()
{
    std::fputs(gSystem ? "system alive " : "system gone ", stderr);
}
} // namespace

// The handler still finds the system, and its own Exit(9) changes neither status 0 nor status 3.
// Exit functions run later, when gSystem is already null, so they must not use it.
TEST_F(ConsoleSystemTest, ExitRunsHandlersThenStaticDestructorsThenExitFunctionsLastFirst)
{
    EXPECT_EXIT(ExitAfterSetUp(0), testing::ExitedWithCode(0), "^handler\\(system\\) static B A $");
    EXPECT_EXIT(ExitAfterSetUp(3), testing::ExitedWithCode(3), "^handler\\(system\\) static B A $");
    EXPECT_EXIT(
        {
            AddExitCallback(CheckSystemGone);
            gSystem->Exit(0);
        },
        testing::ExitedWithCode(0), "^system gone $");
    // A fatal error in a handler of a normal exit turns it into a failure, and the exit functions still run.
    EXPECT_EXIT(
        {
            AddExitCallback(ExitFunctionA);
            gSystem->AddHandler(FatalHandler, 0, false);
            gSystem->Exit(0);
        },
        testing::ExitedWithCode(1), "^A $");
}

// The program name is dropped and the rest joined with single spaces, without quotes, so "x y" can
// no longer be told from two arguments. The empty last argument leaves a trailing space.
TEST_F(ConsoleSystemTest, SetArguments)
{
    struct Case
    {
        int argc;
        const char* argv[4];
        const char* expected;
    };
    const Case cases[] = {
        {0, {}, "kept"},
        {1, {"prog"}, "kept"},
        {2, {"prog", "-a"}, "-a"},
        {3, {"prog", "-a", "-b"}, "-a -b"},
        {4, {"prog", "-map", "x y", ""}, "-map x y "},
    };
    for (const Case& c : cases)
    {
        // Set again for each case, so that "kept" proves a call without arguments leaves the
        // command line alone.
        gSystem->SetCommandLine(String("kept"));
        gSystem->SetArguments(c.argc, const_cast<char**>(c.argv));
        EXPECT_STREQ(gSystem->GetCommandLine().GetText(), c.expected) << c.argc;
    }
}

TEST_F(ConsoleSystemTest, CommandLineIsACopy)
{
    gSystem->SetCommandLine(String("-a"));
    String copy = gSystem->GetCommandLine();
    copy += " -b";
    EXPECT_STREQ(gSystem->GetCommandLine().GetText(), "-a");
    EXPECT_STREQ(gSystem->GetCurrentDirectory().GetText(), "appdir:");
}

TEST_F(ConsoleSystemTest, SystemLanguageFromTheConsoleSetting)
{
    // Pairs of console setting and system language. No setting gives language 3, and settings
    // outside 0 to 7 give 0. The value follows each change of the setting, so it is not remembered
    // from an earlier call.
    const int languages[][2] = {{0, 1}, {1, 2}, {2, 4}, {3, 5}, {4, 6}, {5, 7}, {6, 8}, {7, 9}, {8, 0}, {-1, 0}};
    for (const auto& l : languages)
    {
        HostSetLanguageSetting(l[0]);
        EXPECT_EQ(gSystem->GetSystemLanguage(), l[1]) << l[0];
    }
    HostSetLanguageSetting(1);
    EXPECT_EQ(gSystem->GetSystemLanguage(), 2);
}

TEST_F(ConsoleSystemTest, SystemLanguageFromTheHostOption)
{
    char program[] = "game", french[] = "--language=french", map[] = "-init_cmd";
    char* argv[] = {program, french, map, nullptr};
    int argc = 3;
    int status = -1;
    ASSERT_TRUE(HostTakeOptions(argc, argv, status));
    // The host option is taken out of argv and the gap closed, so the program's own option moves
    // to index 1 and the terminating null moves with it.
    ASSERT_EQ(argc, 2);
    EXPECT_STREQ(argv[1], "-init_cmd");
    EXPECT_EQ(argv[2], nullptr);
    EXPECT_EQ(gSystem->GetSystemLanguage(), 4);
}

TEST_F(ConsoleSystemTest, ExecuteOnHostRunsNothing)
{
    ConsoleCapture console;
    // The command is only printed, with a slash put in after the drive's colon; "ab" has no colon
    // and stays as it is.
    EXPECT_EQ(gSystem->ExecuteOnHost("c:tool", "x; touch /tmp/never"), 0);
    EXPECT_EQ(gSystem->ExecuteOnHost("ab", "y"), 0);
    EXPECT_EQ(console.Take(), "(ExecuteOnHost) not run: host0:EXEC:c:/tool x; touch /tmp/never\n"
                              "(ExecuteOnHost) not run: host0:EXEC:ab y\n");
}

namespace
{
class SystemInCache : public ConsoleSystem
{
public:
    String GetCurrentDirectory() override { return String("cache:levels/one"); }
};
} // namespace

TEST_F(ConsoleSystemTest, PathsWithoutADeviceAreTakenRelativeToTheSystemsCurrentDirectory)
{
    EXPECT_EQ(std::string(PathString::MakeAbsolutePath(String("data/x")).GetText()), "appdir:data/x");
    {
        SystemInCache other;
        ConsoleSystem* system = gSystem;
        gSystem = &other;
        // The current directory has no slash at its end, so its last part, "one", is replaced by
        // the relative path. A path that names its device, as in the next check, is left
        // unchanged.
        EXPECT_EQ(std::string(PathString::MakeAbsolutePath(String("data/x")).GetText()), "cache:levels/data/x");
        EXPECT_EQ(std::string(PathString::MakeAbsolutePath(String("cdrom0:x")).GetText()), "cdrom0:x");
        // Must happen before the block ends, or gSystem would point at a destroyed object.
        gSystem = system;
    }
    // The stand-in's destructor took the console handler off the list.
    AddReportHandler(ConsoleReportHandler, 0);
    DestroySystem();
    // Set between destroying and creating, to show that CreateSystem puts its own function in
    // place of whatever was there.
    PathString::SetCurrentDirectoryFunction([]() { return String("host:elsewhere/"); });
    CreateSystem();
    EXPECT_EQ(std::string(PathString::MakeAbsolutePath(String("data/x")).GetText()), "appdir:data/x");
}

TEST_F(ConsoleSystemTest, UpdateKeepsRunning)
{
    EXPECT_EQ(gSystem->Update(), 1);
}

TEST_F(ConsoleSystemTest, WaitPassesTheTimeOnTheStartupTimer)
{
    // The narrow bounds below rely on virtual time; with a real clock the scheduler could stretch
    // the wait beyond them.
    ASSERT_EQ(HostGetTimeMode(), HostTimeMode::Virtual);
    uint64_t start = GetTimeMs();
    gSystem->Wait(0);
    // Zero and negative times return without moving the clock.
    gSystem->Wait(-3);
    EXPECT_EQ(GetTimeMs(), start);
    gSystem->Wait(5);
    uint64_t waited = GetTimeMs() - start;
    EXPECT_GE(waited, 5u);
    EXPECT_LE(waited, 6u);
}

TEST_F(ConsoleSystemTest, FreeMemoryIsTheHeaps)
{
    size_t before = gSystem->GetFreeMemory();
    EXPECT_EQ(before, Heap::GetFreeMemory());
    void* block = Heap::Allocate(size_t(1) << 20);
    // At most, not exactly: the heap may use more than the 1 MiB asked for.
    EXPECT_LE(gSystem->GetFreeMemory(), before - (size_t(1) << 20));
    Heap::Free(block);
}

TEST_F(ConsoleSystemTest, HostReportsTakeTheSystemsReportPath)
{
    ConsoleCapture console;
    HostReport("Heap: %d", 7);
    EXPECT_EQ(console.Take(), "(Base) Heap: 7\n");
}
