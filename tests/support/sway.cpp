// SPDX-License-Identifier: MIT
#include "support/sway.h"

#include "support/deadlines.h"
// From the test executable's program-under-test library: desktop_server,
// which links none, starts no sway, and so links nothing of this file.
#include "support/program_under_test.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

// `command` run to its end under `wrapper` (setpriv, or nothing); its exit status.
int RunUnder(const std::vector<std::string> &wrapper, const std::vector<std::string> &command,
             const std::vector<EnvironmentChange> &environment, std::string *output = nullptr)
{
    std::vector<std::string> whole = wrapper;
    whole.insert(whole.end(), command.begin(), command.end());
    return RunToEnd(whole.front(), std::vector<std::string>(whole.begin() + 1, whole.end()),
                    environment, kServerDeadline, output);
}

// The entry of `folder` whose name starts with `prefix` and is no lock file;
// empty if there is none yet.
std::string EntryStartingWith(const std::string &folder, const std::string &prefix)
{
    std::error_code error;
    for (const auto &entry : std::filesystem::directory_iterator(folder, error)) {
        std::string name = entry.path().filename().string();
        if (name.rfind(prefix, 0) == 0 && name.find(".lock") == std::string::npos)
            return name;
    }
    return "";
}

// The object of sway's tree (swaymsg -t get_tree) that holds `member`, as
// text; empty if there is none. swaymsg's JSON is read only as far as the
// tests need, by its braces: none of the tests' packages reads JSON.
std::string ObjectHolding(const std::string &tree, const std::string &member)
{
    const std::size_t at = tree.find(member);
    if (at == std::string::npos)
        return "";
    // Back over the members before it, whose own objects are closed, to its
    // opening brace; then on to the brace that closes it.
    std::size_t start = at;
    for (int depth = 0; start > 0; --start) {
        if (tree[start - 1] == '}')
            ++depth;
        if (tree[start - 1] == '{' && depth-- == 0)
            break;
    }
    if (start == 0)
        return "";
    std::size_t end = start;
    for (int depth = 1; end < tree.size() && depth > 0; ++end) {
        if (tree[end] == '{')
            ++depth;
        if (tree[end] == '}')
            --depth;
    }
    return tree.substr(start - 1, end - start + 1);
}

// A binary PPM (P6, as grim writes it with -t ppm) as 0x00RRGGBB pixels.
bool ReadPpm(const std::string &bytes, Capture &picture)
{
    std::istringstream in(bytes);
    std::string magic;
    int width = 0;
    int height = 0;
    int maximum = 0;
    if (!(in >> magic >> width >> height >> maximum) || magic != "P6" || maximum != 255 ||
        width <= 0 || height <= 0)
        return false;
    // One whitespace byte ends the header.
    const std::size_t start = static_cast<std::size_t>(in.tellg()) + 1;
    const std::size_t count = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    if (bytes.size() < start + 3 * count)
        return false;
    picture.width = width;
    picture.height = height;
    picture.pixels.resize(count);
    for (std::size_t i = 0; i < count; ++i) {
        const auto byte = [&](std::size_t k) {
            return static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[start + 3 * i + k]));
        };
        picture.pixels[i] = byte(0) << 16 | byte(1) << 8 | byte(2);
    }
    return true;
}

// Beside the test's X server, which sway does not use.
std::unique_ptr<WaylandDesktop> StartSway(const std::string & /*xDisplay*/)
{
    return std::make_unique<Sway>();
}

}  // namespace

std::ostream &operator<<(std::ostream &out, const SwayRect &rect)
{
    return out << rect.width << " x " << rect.height << " at (" << rect.x << ", " << rect.y << ")";
}

const WaylandDesktopKind Sway::kKind = {{kPrograms}, StartSway};

// sway's folder goes after sway, which removes its sockets itself.
Sway::Sway(int outputWidth, int outputHeight, double scale) : WaylandDesktop(kProgram.name, "sway")
{
    const std::string &folder = Folder();
    if (folder.empty()) {
        SetCannotRun("no temporary folder for sway");
        return;
    }
    if (!FindItsUser())
        return;
    // No bar, and no XWayland, which would give the program an X display to
    // take first. On an output of the window's logical size, no border
    // either: the window fills the output.
    std::ostringstream settings;
    settings << "output HEADLESS-1 resolution " << outputWidth << "x" << outputHeight << " scale "
             << scale << "\nxwayland disable\n";
    if (outputWidth == kWindowWidth * scale && outputHeight == kWindowHeight * scale)
        settings << "default_border none\ndefault_floating_border none\n";
    const std::string config = folder + "/config";
    std::ofstream(config) << settings.str();
    // The pixman renderer needs no GPU.
    std::vector<std::string> command = asItsUser_;
    command.insert(command.end(), {kProgram.name, "--config", config});
    Start(command.front(), std::vector<std::string>(command.begin() + 1, command.end()),
          {{"XDG_RUNTIME_DIR", folder},
           {"HOME", folder},
           {"WLR_BACKENDS", "headless"},
           {"WLR_LIBINPUT_NO_DEVICES", "1"},
           {"WLR_RENDERER", "pixman"},
           {"WAYLAND_DISPLAY", "", true},
           {"DISPLAY", "", true},
           {"SWAYSOCK", "", true},
           {"I3SOCK", "", true},
           {"XDG_CONFIG_HOME", "", true}});
    const bool listening = HoldsWhileRunning(
        [&] {
            socket_ = EntryStartingWith(folder, "wayland-");
            const std::string ipc = EntryStartingWith(folder, "sway-ipc.");
            if (socket_.empty() || ipc.empty())
                return false;
            ipcSocket_ = folder + "/" + ipc;
            return Message({"-t", "get_outputs"}) == 0;
        },
        "sway's sockets");
    program_ = ReachableCopy();
    SetReady(listening && !program_.empty(),
             program_.empty() ? "cannot copy the program where sway's user reaches it" : "");
}

bool Sway::FindItsUser()
{
    if (geteuid() != 0)
        return true;
    const std::string &folder = Folder();
    const passwd *nobody = getpwnam("nobody");
    if (nobody == nullptr) {
        SetCannotRun("sway will not run as root, and there is no user nobody to run it as");
        return false;
    }
    // A Wayland runtime folder must be its user's own, mode 0700 (as made).
    if (chown(folder.c_str(), nobody->pw_uid, nobody->pw_gid) != 0) {
        SetCannotRun("cannot give " + folder + " to nobody");
        return false;
    }
    // The parent-death signal that ends a child with the test is lost
    // when setpriv changes the user, unless it is kept.
    asItsUser_ = {kSetpriv.name,
                  "--reuid=" + std::to_string(nobody->pw_uid),
                  "--regid=" + std::to_string(nobody->pw_gid),
                  "--clear-groups",
                  "--pdeathsig",
                  "keep",
                  "--"};
    if (RunUnder(asItsUser_, {"test", "-w", folder, "-a", "-x", folder}, {}) != 0) {
        SetCannotRun("nobody cannot reach " + folder + " (set TMPDIR to a folder it can reach)");
        return false;
    }
    return true;
}

std::string Sway::ReachableCopy() const
{
    std::string program = ProgramUnderTest();
    if (asItsUser_.empty())
        return program;
    const std::string copy = Folder() + "/" + std::filesystem::path(program).filename().string();
    std::error_code error;
    std::filesystem::copy_file(program, copy, std::filesystem::copy_options::overwrite_existing,
                               error);
    return error ? std::string() : copy;
}

std::vector<EnvironmentChange> Sway::WaylandEnvironment() const
{
    return {{"XDG_RUNTIME_DIR", Folder()}, {"WAYLAND_DISPLAY", socket_}, {"HOME", Folder()}};
}

RunOptions Sway::ClientRun(const RunOptions &run) const
{
    RunOptions client = WaylandDesktop::ClientRun(run);
    client.wrapper.insert(client.wrapper.begin(), asItsUser_.begin(), asItsUser_.end());
    client.program = program_;
    return client;
}

int Sway::Message(const std::vector<std::string> &arguments, std::string *output) const
{
    std::vector<std::string> command = {kSwaymsg.name, "--socket", ipcSocket_};
    command.insert(command.end(), arguments.begin(), arguments.end());
    return RunUnder(asItsUser_, command, {}, output);
}

std::string Sway::ProgramsNode() const
{
    std::string tree;
    if (Message({"-t", "get_tree"}, &tree) != 0)
        return "";
    return ObjectHolding(tree, "\"app_id\": \"corvellasyne\"");
}

SwayRect Sway::RectOf(const std::string &node, const std::string &name)
{
    SwayRect rect;
    const std::size_t at = node.find("\"" + name + "\": {");
    if (at == std::string::npos)
        return rect;
    const auto number = [&](const char *key) {
        const std::size_t found = node.find(std::string("\"") + key + "\": ", at);
        return found == std::string::npos
                   ? -1L
                   : std::strtol(node.c_str() + found + std::string(key).size() + 4, nullptr, 10);
    };
    rect.x = number("x");
    rect.y = number("y");
    rect.width = number("width");
    rect.height = number("height");
    return rect;
}

bool Sway::GrabScreen(Capture &shown) const
{
    // Written where sway's user may write, read back by the test.
    const std::string path = Folder() + "/screen.ppm";
    return RunUnder(asItsUser_, {kGrim.name, "-t", "ppm", path}, WaylandEnvironment()) == 0 &&
           ReadPpm(ReadWholeFile(path), shown);
}
