// With no password option, davova-lock asks on its terminal: each password
// twice, with echo off, never on standard input, and the terminal's echo
// comes back on however the question ends.

#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/document/pdf_fixture.h"
#include "run_davova_lock.h"
#include "scratch_folder.h"

namespace {

namespace fs = std::filesystem;

// A question davova-lock asks and what is typed in answer.
struct TExchange
{
    // Matched as a substring of what the terminal shows past the last match, so "User password"
    // also matches a prompt such as "User password (Enter for none)".
    std::string Question;
    // Written to the terminal with a newline after it; an empty string answers with Enter alone.
    std::string Typed;
};

// Each test gets a scratch folder holding sample.pdf. Shown and Seen carry the terminal's
// transcript across AwaitShown calls, so a test that starts several runs on one fixture must reset
// both between them.
class TerminalPasswords : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Opening and closing a pair only checks that pseudo-terminals work here; without them the
        // test is skipped before any folder is made.
        int ends[2];
        if (openpty(&ends[0], &ends[1], nullptr, nullptr, nullptr) != 0)
            GTEST_SKIP() << "no pseudo-terminals here";
        close(ends[0]);
        close(ends[1]);
        Folder = ScratchFolder("davova-tty");
        std::ofstream(Folder / "sample.pdf", std::ios::binary)
            << OnePageFixture().Table("/Root 1 0 R").Bytes();
    }
    void TearDown() override
    {
        // Folder stays empty when SetUp skipped before creating it, and then nothing is removed.
        if (!Folder.empty())
            fs::remove_all(Folder);
    }

    // davova-lock on sample.pdf with a terminal and no password option; the
    // passwords it might take from standard input are not the typed ones.
    TLockProcess Start() const
    {
        // Standard input carries a password unlike any typed one, so a check can tell which source
        // davova-lock used. HOME and XDG_CONFIG_HOME point into the scratch folder rather than the
        // real home.
        return TLockProcess(
            {.Arguments = {"sample.pdf"},
             .Input = "from-standard-input\n",
             .Folder = Folder,
             .Environment = {{"HOME", Folder.string()}, {"XDG_CONFIG_HOME", Folder.string()}},
             .OnTerminal = true});
    }

    // Reads what the terminal shows until it shows text (false after ten
    // seconds or at its end).
    bool AwaitShown(const TLockProcess& child, const std::string& text)
    {
        // Seen is the offset just past the previous match, so a question asked again, as after a
        // mismatch, must appear anew. For example, once "User password" was matched at 0, Seen is
        // 13 and the next search starts there.
        while (Shown.find(text, Seen) == std::string::npos) {
            pollfd polled{child.Terminal, POLLIN, 0};
            char buffer[256];
            // poll waits at most 10000 ms; a timeout or error becomes -1, and a read of 0 or less
            // is the terminal's end, so both end the wait with false.
            const ssize_t got =
                poll(&polled, 1, 10000) == 1 ? read(child.Terminal, buffer, sizeof buffer) : -1;
            if (got <= 0)
                return false;
            Shown.append(buffer, static_cast<size_t>(got));
        }
        Seen = Shown.find(text, Seen) + text.size();
        return true;
    }

    // Answers each question once it is asked. When one is not, the run is
    // ended (it might wait for an answer) and the test fails.
    void Converse(const TLockProcess& child, const std::vector<TExchange>& dialogue)
    {
        for (const TExchange& exchange : dialogue) {
            // Killing the child lets the Wait that the test calls next return, instead of blocking
            // on a run stuck waiting for an answer.
            if (!AwaitShown(child, exchange.Question)) {
                ADD_FAILURE() << "not asked \"" << exchange.Question << "\"; shown:\n" << Shown;
                kill(child.Pid, SIGKILL);
                return;
            }
            const std::string line = exchange.Typed + "\n";
            EXPECT_EQ(write(child.Terminal, line.data(), line.size()),
                      static_cast<ssize_t>(line.size()));
        }
    }

    fs::path Folder;
    std::string Shown;
    size_t Seen = 0;
};

// How qpdf opens the file with password: "owner", "user" or "none".
std::string QpdfOpensAs(const fs::path& file, const std::string& password)
{
    // Password and path go inside single quotes for the shell, and qpdf's standard error is merged
    // so its messages land in shown.
    const std::string command =
        "qpdf --show-encryption --password='" + password + "' '" + file.string() + "' 2>&1";
    std::string shown;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[256];
        for (size_t got; (got = fread(buffer, 1, sizeof buffer, pipe)) > 0;)
            shown.append(buffer, got);
        // A nonzero exit of qpdf counts as the password not opening the file.
        if (pclose(pipe) != 0)
            return "none";
    }
    if (shown.find("Incorrect password") != std::string::npos)
        return "none";
    // Any other opening counts as the user password, including an empty password on a file whose
    // user password is empty.
    return shown.find("Supplied password is owner password") != std::string::npos ? "owner"
                                                                                  : "user";
}

TEST_F(TerminalPasswords, TypedTwiceWithoutEcho)
{
    if (std::system("qpdf --version > /dev/null 2>&1") != 0)
        GTEST_SKIP() << "qpdf is not installed";
    struct TCase
    {
        const char* Name;
        std::vector<TExchange> Dialogue;
        std::string User;
        std::string Owner;
    };
    // In the third case the colon right after "Owner password" makes the match fail if the prompt
    // offered Enter for none, which the test expects not to happen once the user password was left
    // empty.
    const TCase cases[] = {
        {"both",
         {{"User password", "secret-user"},
          {"Repeat the user password", "secret-user"},
          {"Owner password", "secret-owner"},
          {"Repeat the owner password", "secret-owner"}},
         "secret-user",
         "secret-owner"},
        {"a mismatch is asked again",
         {{"User password", "secret-first"},
          {"Repeat the user password", "secret-other"},
          {"User password", "secret-again"},
          {"Repeat the user password", "secret-again"},
          {"Owner password (Enter for none)", ""}},
         "secret-again",
         ""},
        {"owner only",
         {{"User password (Enter for none)", ""},
          {"Owner password: ", "secret-owner"},
          {"Repeat the owner password", "secret-owner"}},
         "",
         "secret-owner"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // Transcript and match offset are reset and the earlier locked file removed, so each case
        // reads only its own dialogue and checks only its own output.
        Shown.clear();
        Seen = 0;
        fs::remove(Folder / "sample-Locked.pdf");
        TLockProcess child = Start();
        Converse(child, c.Dialogue);
        const TLockRun run = child.Wait();
        EXPECT_EQ(run.Status, 0) << run.Err << Shown;
        // Any "secret-" text in the transcript would mean a typed password was echoed.
        EXPECT_EQ(Shown.find("secret-"), std::string::npos) << "echoed:\n" << Shown;
        EXPECT_TRUE(run.TerminalEchoes);
        const fs::path locked = Folder / "sample-Locked.pdf";
        // With an empty User the check passes an empty password, which must still open the file.
        EXPECT_NE(QpdfOpensAs(locked, c.User), "none");
        if (!c.Owner.empty()) {
            EXPECT_EQ(QpdfOpensAs(locked, c.Owner), "owner");
        }
        if (!c.User.empty()) {
            // Skipped when the user password is empty; otherwise the standard-input text must not
            // open the file, showing that the typed passwords were used.
            EXPECT_EQ(QpdfOpensAs(locked, "from-standard-input"), "none");
        }
    }
}

TEST_F(TerminalPasswords, ThreeMismatchesEndTheRun)
{
    TLockProcess child = Start();
    std::vector<TExchange> dialogue;
    // Three rounds, each with a different repeat, exhaust the retries.
    for (int i = 0; i < 3; ++i) {
        dialogue.push_back({"User password", "one"});
        dialogue.push_back({"Repeat the user password", "two"});
    }
    Converse(child, dialogue);
    const TLockRun run = child.Wait();
    EXPECT_EQ(run.Status, 2);
    EXPECT_NE(run.Err.find("davova-lock: the user passwords typed did not match"),
              std::string::npos)
        << run.Err;
    EXPECT_FALSE(fs::exists(Folder / "sample-Locked.pdf"));
}

TEST_F(TerminalPasswords, CtrlCLeavesTheEchoOn)
{
    TLockProcess child = Start();
    // The prompt is shown only once davova-lock is waiting for the password, so echo must already
    // be off.
    ASSERT_TRUE(AwaitShown(child, "User password")) << Shown;
    termios settings{};
    ASSERT_EQ(tcgetattr(child.Terminal, &settings), 0);
    EXPECT_EQ(settings.c_lflag & ECHO, 0U) << "echo is off while a password is typed";
    // Ctrl+C reaches davova-lock through the terminal as SIGINT; the session leader ignores it.
    const char interrupt = '\x03';
    EXPECT_EQ(write(child.Terminal, &interrupt, 1), 1);
    const TLockRun run = child.Wait();
    // 128 + SIGINT requires davova-lock to exit with that code itself: had the signal ended it,
    // the leader would re-raise it and Status would be -1.
    EXPECT_EQ(run.Status, 128 + SIGINT) << run.Err;
    EXPECT_TRUE(run.TerminalEchoes);
}

// Without a terminal nothing is asked: the run is refused as before.
TEST_F(TerminalPasswords, NoTerminalNoQuestion)
{
    // Input is empty, and setsid left the child with no controlling terminal.
    const TLockRun run = RunDavovaLock({.Arguments = {"sample.pdf"}, .Folder = Folder});
    EXPECT_EQ(run.Status, 2);
    EXPECT_NE(run.Err.find("a password is required"), std::string::npos) << run.Err;
}

} // namespace
