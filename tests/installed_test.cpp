// SPDX-License-Identifier: MIT
// What `cmake --install` puts into a staging folder, and the installed
// program run in Xvfb. CTest installs there first (Install.IntoAStagingFolder).
#include "support/program_in_x_server.h"

#include <sys/stat.h>

namespace {

// Where a file installed to the absolute `path` is staged.
std::string Staged(const std::string &path)
{
    return std::string(CORVELLASYNE_INSTALL_ROOT) + path;
}

TEST(Installed, ProgramDesktopEntryAndManualPage)
{
    struct stat program {
    };
    ASSERT_EQ(stat(CORVELLASYNE_BINARY, &program), 0) << CORVELLASYNE_BINARY << " is missing";
    EXPECT_NE(program.st_mode & S_IXUSR, 0u) << "the program is not executable";

    const std::string entry = ReadWholeFile(Staged(CORVELLASYNE_DESKTOP_ENTRY));
    for (const char *line : {"[Desktop Entry]\n", "\nType=Application\n", "\nName=Corvellasyne\n",
                             "\nExec=corvellasyne\n", "\nComment="})
        EXPECT_NE(entry.find(line), std::string::npos) << "desktop entry lacks " << line;

    const std::string manual = ReadWholeFile(Staged(CORVELLASYNE_MANUAL_PAGE));
    for (const char *part : {".TH CORVELLASYNE 6", ".SH OPTIONS", ".SH EXIT STATUS", "Error in"})
        EXPECT_NE(manual.find(part), std::string::npos) << "manual page lacks " << part;
}

using InstalledProgram = ProgramInXServer;

TEST_F(InstalledProgram, DrawsThePictureAndEndsWhenClosed)
{
    ASSERT_NO_FATAL_FAILURE(StartAndFindWindow());
    ASSERT_NO_FATAL_FAILURE(ExpectFinishedPicture());
    x_->SendDeleteWindow(window_);
    ExpectCleanExit();
}

}  // namespace
