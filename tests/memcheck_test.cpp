// SPDX-License-Identifier: MIT
// A whole run under valgrind's memcheck in a real X server: refinement,
// waiting, close request. Reports from other libraries are suppressed in
// sanitizers/valgrind.supp; anything left is the program's own.
#include "support/program_in_x_server.h"

#include <regex>
#include <thread>

namespace {

// A file of the test's own, left where it is when the test has failed, for
// a look at all of it.
class KeptIfTheTestFails
{
public:
    explicit KeptIfTheTestFails(const std::string &stem) : path_(stem) {}
    ~KeptIfTheTestFails()
    {
        if (::testing::Test::HasFailure())
            path_.Keep();
    }
    KeptIfTheTestFails(const KeptIfTheTestFails &) = delete;
    KeptIfTheTestFails &operator=(const KeptIfTheTestFails &) = delete;

    const std::string &Path() const { return path_.Path(); }

private:
    TemporaryPath path_;
};

class MemoryCheck : public ProgramInXServer
{
protected:
    MemoryCheck() { Needs({{"valgrind", "valgrind"}}); }

    // valgrind's log; it goes after the program has ended (TearDown).
    const KeptIfTheTestFails log_{"memcheck"};
};

TEST_F(MemoryCheck, FullRunHasNoErrorsAndFreesThePixelBuffer)
{
    // Under valgrind everything is many times slower: the start (valgrind
    // reads the debugging information of every library SDL and Mesa load)
    // took over a minute on a loaded two-core machine, and every pass. These
    // wait for as long as that may take; they measure nothing.
    constexpr std::chrono::seconds kSlowStart(600);
    constexpr std::chrono::seconds kSlowPicture(900);
    constexpr int kErrorStatus = 99;
    // The last pass is shown before the refinement's last look at the
    // queue: a close request then would end the run there, without the
    // release this test is about. Slowed down as it is, that look takes
    // well under these seconds.
    constexpr std::chrono::seconds kLastLook(5);
    const std::string &log = log_.Path();
    ASSERT_FALSE(log.empty()) << "no file for valgrind's log";
    // Every block still in use at exit is listed, so a pixel buffer that
    // was not freed shows as 1,228,800 bytes (640 x 480 x 4) even when a
    // pointer to it is left.
    RunOptions run;
    run.wrapper = {"valgrind",
                   "--tool=memcheck",
                   "--error-exitcode=" + std::to_string(kErrorStatus),
                   "--leak-check=full",
                   "--show-leak-kinds=all",
                   "--errors-for-leak-kinds=definite",
                   "--track-origins=yes",
                   "--keep-debuginfo=yes",
                   std::string("--suppressions=") + CORVELLASYNE_VALGRIND_SUPPRESSIONS,
                   "--log-file=" + log};
    ASSERT_NO_FATAL_FAILURE(StartServer());
    ASSERT_NO_FATAL_FAILURE(Start(server_->ClientRun(run)));
    ASSERT_TRUE(WaitForWindow(kSlowStart))
        << "no 640 x 480 window titled Corvellasyne"
        << (program_->Running() ? "" : ": valgrind ended") << " (valgrind's log: " << log << ")";
    ASSERT_TRUE(WaitForEverySubGrid(kSlowPicture)) << "the picture was never completed";
    std::this_thread::sleep_for(kLastLook);

    x_->SendDeleteWindow(window_);
    ASSERT_TRUE(program_->WaitForExit(kExitDeadline * 5)) << "the close request was ignored";
    const std::string report = ReadWholeFile(log);
    EXPECT_EQ(program_->ExitStatus(), 0) << log << ":\n" << report;
    EXPECT_EQ(program_->Output(), "");
    // A process the program forks reports into the same log: every summary
    // in it must be clean, not just one.
    EXPECT_NE(report.find("ERROR SUMMARY: 0 errors"), std::string::npos) << report;
    EXPECT_FALSE(std::regex_search(report, std::regex("ERROR SUMMARY: [1-9]"))) << report;
    EXPECT_EQ(report.find("1,228,800 bytes in 1 blocks"), std::string::npos)
        << "the pixel buffer was not freed:\n"
        << report;
}

}  // namespace
