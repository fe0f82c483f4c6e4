// SPDX-License-Identifier: MIT
#include "support/x_connection.h"

#include "support/program_window.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>

#include <vector>

namespace {

// A window can vanish between two requests (the program ends, or replaces
// it). Xlib's default answer to that is to end this process; the tests want
// to see a failed request instead.
int errorsSeen = 0;

// Only counts. Returning lets Xlib carry on, and Grab compares the count before and after its
// requests to learn whether one of them failed.
int RecordError(Display * /*display*/, XErrorEvent * /*error*/)
{
    ++errorsSeen;
    return 0;
}

}  // namespace

XConnection::XConnection(const std::string &display)
{
    // The handler holds for the whole process, not for this connection alone, and so does the
    // count it keeps.
    XSetErrorHandler(RecordError);
    // Null when the server cannot be reached. The requests below need an open display, so a caller
    // asks Connected() first.
    display_ = XOpenDisplay(display.c_str());
}

XConnection::~XConnection()
{
    if (display_ != nullptr)
        XCloseDisplay(display_);
}

// Compares the whole title with _NET_WM_NAME in UTF-8 first, then with the older WM_NAME. The
// second is also read when the first exists but differs, so either one matching is enough.
bool XConnection::HasTitle(Window window, const std::string &title)
{
    bool found = false;
    Atom netName = XInternAtom(display_, "_NET_WM_NAME", False);
    Atom utf8 = XInternAtom(display_, "UTF8_STRING", False);
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long remaining = 0;
    unsigned char *data = nullptr;
    // The length is in units of 32 bits, so 1024 of them read at most 4096 bytes of the title.
    if (XGetWindowProperty(display_, window, netName, 0, 1024, False, utf8, &type, &format, &count,
                           &remaining, &data) == Success &&
        data != nullptr) {
        found = std::string(reinterpret_cast<char *>(data), count) == title;
        XFree(data);
    }
    if (found)
        return true;
    char *name = nullptr;
    if (XFetchName(display_, window, &name) != 0 && name != nullptr) {
        found = title == name;
        XFree(name);
    }
    return found;
}

bool XConnection::QueryTree(Window window, Window &parent, std::vector<Window> &children)
{
    Window root = None;
    Window *list = nullptr;
    unsigned int count = 0;
    if (XQueryTree(display_, window, &root, &parent, &list, &count) == 0)
        return false;
    // Copied so that Xlib's list can be freed here. A window without children gives a null list
    // and a count of 0, which leaves `children` empty.
    children.assign(list, list + count);
    if (list != nullptr)
        XFree(list);
    return true;
}

// Depth first: each child is tested before its own descendants, and `parent` itself is not tested.
// A window that vanishes during the search fails its QueryTree and counts as having no match below
// it, so the search goes on with its siblings.
Window XConnection::Search(Window parent, const std::function<bool(Window)> &matches)
{
    Window parentOfParent = None;
    std::vector<Window> children;
    if (!QueryTree(parent, parentOfParent, children))
        return None;
    for (const Window child : children) {
        const Window found = matches(child) ? child : Search(child, matches);
        if (found != None)
            return found;
    }
    return None;
}

Window XConnection::FindWindow(const std::string &title, int width, int height)
{
    XSync(display_, False);
    Window window = Search(DefaultRootWindow(display_), [&](Window child) {
        XWindowAttributes attributes;
        // The title comes last, as it takes the most requests. IsViewable also demands that every
        // ancestor is mapped, so a window inside an unmapped frame is not found.
        return XGetWindowAttributes(display_, child, &attributes) != 0 &&
               attributes.map_state == IsViewable && attributes.width == width &&
               attributes.height == height && HasTitle(child, title);
    });
    XSync(display_, False);
    return window;
}

Window XConnection::FindProgramWindow()
{
    return FindWindow(kWindowTitle, kWindowWidth, kWindowHeight);
}

Window XConnection::FindManagedWindow(const std::string &title)
{
    XSync(display_, False);
    Window window = Search(DefaultRootWindow(display_), [&](Window child) {
        // Neither size nor visibility is asked, so a minimised window is found too. A direct child
        // of the root that has the title but no WM_STATE is passed over, and the search goes on
        // inside it.
        return HasTitle(child, title) && (WindowManagerState(child) >= 0 || InFrame(child));
    });
    XSync(display_, False);
    return window;
}

// Reads at most `most` items and leaves out the rest. A missing property, a vanished window or a
// format other than 32 bits all give an empty list.
std::vector<unsigned long> XConnection::Items(Window window, const char *property, long most)
{
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long remaining = 0;
    unsigned char *data = nullptr;
    std::vector<unsigned long> items;
    // Xlib hands 32-bit items over as longs, whatever a long's size.
    if (XGetWindowProperty(display_, window, XInternAtom(display_, property, False), 0, most, False,
                           AnyPropertyType, &type, &format, &count, &remaining, &data) == Success &&
        data != nullptr && format == 32) {
        const auto *values = reinterpret_cast<unsigned long *>(data);
        items.assign(values, values + count);
    }
    if (data != nullptr)
        XFree(data);
    return items;
}

bool XConnection::FirstItem(Window window, const char *property, unsigned long &item)
{
    const std::vector<unsigned long> items = Items(window, property, 1);
    // One item at most was asked for, so any other size means there was none to read; `item` then
    // keeps the caller's value.
    if (items.size() != 1)
        return false;
    item = items.front();
    return true;
}

// -1 stands for no WM_STATE, which keeps it apart from the withdrawn state, 0. FindManagedWindow
// relies on this when it accepts 0 and above.
long XConnection::WindowManagerState(Window window)
{
    unsigned long state = 0;
    return FirstItem(window, "WM_STATE", state) ? static_cast<long>(state) : -1;
}

long XConnection::Cardinal(Window window, const char *property)
{
    unsigned long value = 0;
    return FirstItem(window, property, value) ? static_cast<long>(value) : -1;
}

std::vector<unsigned long> XConnection::Cardinals(Window window, const char *property)
{
    // More than any property the tests read: a 256 x 256 icon and its size.
    constexpr long kMost = 1L << 20;
    // The limit is 1,048,576 items, while such an icon takes 2 + 256 x 256 = 65,538.
    return Items(window, property, kMost);
}

Window XConnection::NamedWindow(Window window, const char *property)
{
    unsigned long named = None;
    return FirstItem(window, property, named) ? static_cast<Window>(named) : None;
}

bool XConnection::SelectionOwned(const char *selection)
{
    return XGetSelectionOwner(display_, XInternAtom(display_, selection, False)) != None;
}

Window XConnection::Root()
{
    return DefaultRootWindow(display_);
}

bool XConnection::Viewable(Window window)
{
    XWindowAttributes attributes;
    return XGetWindowAttributes(display_, window, &attributes) != 0 &&
           attributes.map_state == IsViewable;
}

bool XConnection::Grab(Window window, Capture &capture)
{
    // Errors of earlier requests arrive here, before the count is noted, so they are not taken for
    // failures of this capture.
    XSync(display_, False);
    const int errorsBefore = errorsSeen;
    XWindowAttributes attributes;
    if (XGetWindowAttributes(display_, window, &attributes) == 0 || errorsSeen != errorsBefore)
        return false;
    // The window can go, or be unmapped, after its attributes were read; the image is then null.
    // `capture` is written only past that check, so a failed grab leaves the previous frame in it.
    XImage *image = XGetImage(display_, window, 0, 0, static_cast<unsigned>(attributes.width),
                              static_cast<unsigned>(attributes.height), AllPlanes, ZPixmap);
    XSync(display_, False);
    if (image == nullptr || errorsSeen != errorsBefore) {
        if (image != nullptr)
            XDestroyImage(image);
        return false;
    }
    capture.width = attributes.width;
    capture.height = attributes.height;
    capture.pixels.resize(static_cast<std::size_t>(capture.width * capture.height));
    for (int y = 0; y < capture.height; ++y) {
        for (int x = 0; x < capture.width; ++x) {
            unsigned long pixel = XGetPixel(image, x, y);
            // The shifts fit masks of 0xff0000, 0xff00 and 0xff, as on a screen of depth 24. A
            // pixel 0xff336699 gives 0x33, 0x66 and 0x99, stored as 0x336699 without the top byte.
            std::uint32_t red = static_cast<std::uint32_t>((pixel & image->red_mask) >> 16);
            std::uint32_t green = static_cast<std::uint32_t>((pixel & image->green_mask) >> 8);
            std::uint32_t blue = static_cast<std::uint32_t>(pixel & image->blue_mask);
            // Rows follow one another from the top: at a width of 640, the point (3, 2) is pixel 3
            // + 2 x 640 = 1283.
            capture.pixels[static_cast<std::size_t>(x + y * capture.width)] =
                (red << 16) | (green << 8) | blue;
        }
    }
    XDestroyImage(image);
    return true;
}

bool XConnection::GrabScreen(Capture &capture)
{
    return Grab(DefaultRootWindow(display_), capture);
}

bool XConnection::InFrame(Window window)
{
    Window parent = None;
    std::vector<Window> children;
    // A window manager that frames a window makes it the child of its frame, so a parent other
    // than the root tells of one. A window that is gone is in no frame.
    return QueryTree(window, parent, children) && parent != DefaultRootWindow(display_);
}

bool XConnection::HasFocus(Window window)
{
    Window focus = None;
    int revert = 0;
    XGetInputFocus(display_, &focus, &revert);
    // Only the window itself counts: focus on its frame or on a child of it gives false.
    return focus == window;
}

// Asks the window to close as a window manager's close button does, rather than destroying it; its
// program decides what follows.
void XConnection::SendDeleteWindow(Window window)
{
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display_, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display_, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    // With an empty event mask the event goes to the client that created the window, whatever
    // events it has selected.
    XSendEvent(display_, window, False, NoEventMask, &event);
    XSync(display_, False);
}

void XConnection::MovePointer(Window window, int x, int y)
{
    // `x` and `y` count from the window's top-left corner. With no source window the pointer moves
    // from wherever it is.
    XWarpPointer(display_, None, window, 0, 0, 0, 0, x, y);
    XSync(display_, False);
}

void XConnection::MovePointerToCorner()
{
    const int number = DefaultScreen(display_);
    // The last pixel is one less than the size: (1023, 767) on a screen of 1024 x 768.
    MovePointer(Root(), DisplayWidth(display_, number) - 1, DisplayHeight(display_, number) - 1);
}

Window XConnection::MapCoveringWindow(int x, int y, int width, int height)
{
    XSetWindowAttributes attributes{};
    // Keeps a window manager from framing, moving or resizing it, so it covers exactly the
    // rectangle asked for.
    attributes.override_redirect = True;
    attributes.background_pixel = WhitePixel(display_, DefaultScreen(display_));
    Window window =
        XCreateWindow(display_, DefaultRootWindow(display_), x, y, static_cast<unsigned>(width),
                      static_cast<unsigned>(height), 0, CopyFromParent, InputOutput, CopyFromParent,
                      CWOverrideRedirect | CWBackPixel, &attributes);
    XMapRaised(display_, window);
    // The server has handled the mapping once this returns, so a capture that follows cannot
    // overtake it.
    XSync(display_, False);
    return window;
}

void XConnection::DestroyWindow(Window window)
{
    XDestroyWindow(display_, window);
    XSync(display_, False);
}

// Replaces all the resources on the root window rather than adding to them. Xlib reads them as a
// client connects, so they must be set before the program that should see them starts.
void XConnection::SetResources(const std::string &resources)
{
    XChangeProperty(display_, DefaultRootWindow(display_),
                    XInternAtom(display_, "RESOURCE_MANAGER", False), XA_STRING, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char *>(resources.c_str()),
                    static_cast<int>(resources.size()));
    XSync(display_, False);
}
