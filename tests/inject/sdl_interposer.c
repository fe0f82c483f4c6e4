// SPDX-License-Identifier: MIT
/* Stands between the program and SDL, to watch the program's SDL calls:
 * counts them, notes when the first picture was presented, and makes one
 * chosen call fail for real, noting where standard output then leads.
 *
 * Preloaded (LD_PRELOAD) into the built program, this library stands in
 * front of SDL for the functions below. Every call is counted and then
 * passed on to SDL unchanged, except one:
 *
 *   CORVELLASYNE_FAIL_FUNCTION=SDL_UpdateTexture  the function to fail
 *   CORVELLASYNE_FAIL_CALL=32                     on its 32nd call (default 1)
 *
 * That call does not reach SDL: it sets SDL's error text to
 * "injected failure of SDL_UpdateTexture, call 32" and returns what SDL
 * returns on failure (-1 or null).
 *
 *   CORVELLASYNE_FAIL_ARMED=path
 *
 * if set, counts towards N only the calls made once that file exists: a test
 * arms the failure at the moment it wants (the call number in the text is
 * still counted from the start).
 *
 *   CORVELLASYNE_CALL_COUNTS=path
 *
 * names a file that receives the counts, one line per function, once right
 * after the failing call ("failed" lines) and again when the process exits
 * ("exited" lines): a test compares the two to see what the program called
 * after the failure.
 *
 *   CORVELLASYNE_OUTPUT_TARGET=path
 *
 * names a file that receives, right after the failing call, what the
 * program's standard output then leads to, as /proc/self/fd/1 names it
 * ("/dev/null", "socket:[N]"), or "closed": where the failure line that the
 * program prints next goes.
 *
 *   CORVELLASYNE_FIRST_PRESENT=path
 *
 * names a file that receives the time of the first SDL_RenderPresent, once
 * SDL has done it, in milliseconds of CLOCK_MONOTONIC (the clock of C++'s
 * steady_clock on Linux): the benchmark's measure of a start-up.
 *
 *   CORVELLASYNE_PRESENTS=path
 *
 * names a file that holds the number of SDL_RenderPresent calls so far,
 * written again after each: a test sees the passes go on while the window
 * is not shown. */
#define _GNU_SOURCE
#include <SDL.h>

#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

enum Function {
    kInit,
    kCreateWindow,
    kCreateRenderer,
    kCreateTexture,
    kSetRenderDrawColor,
    kRenderClear,
    kUpdateTexture,
    kRenderCopy,
    kRenderPresent,
    kPollEvent,
    kFunctions
};

static const char *const names[kFunctions] = {
    "SDL_Init",          "SDL_CreateWindow",       "SDL_CreateRenderer",
    "SDL_CreateTexture", "SDL_SetRenderDrawColor", "SDL_RenderClear",
    "SDL_UpdateTexture", "SDL_RenderCopy",         "SDL_RenderPresent",
    "SDL_PollEvent",
};

static long calls[kFunctions];
static long armedCalls;
static int failed;

static void WriteCounts(const char *moment)
{
    const char *path = getenv("CORVELLASYNE_CALL_COUNTS");
    if (path == NULL)
        return;
    FILE *file = fopen(path, failed && strcmp(moment, "exited") == 0 ? "a" : "w");
    if (file == NULL)
        return;
    for (int i = 0; i < kFunctions; ++i)
        fprintf(file, "%s %s %ld\n", moment, names[i], calls[i]);
    fclose(file);
}

static void WriteOutputTarget(void)
{
    const char *path = getenv("CORVELLASYNE_OUTPUT_TARGET");
    if (path == NULL)
        return;
    /* Read before the file is opened, which may take a closed number. */
    char target[256];
    const ssize_t length = readlink("/proc/self/fd/1", target, sizeof target - 1);
    if (length >= 0)
        target[length] = '\0';
    FILE *file = fopen(path, "w");
    if (file == NULL)
        return;
    fprintf(file, "%s\n", length >= 0 ? target : "closed");
    fclose(file);
}

/* Counts the call; true when it is the one to fail, with SDL's error set. */
static int Fails(enum Function function)
{
    ++calls[function];
    if (failed)
        return 0;
    const char *chosen = getenv("CORVELLASYNE_FAIL_FUNCTION");
    if (chosen == NULL || strcmp(chosen, names[function]) != 0)
        return 0;
    const char *armed = getenv("CORVELLASYNE_FAIL_ARMED");
    if (armed != NULL && access(armed, F_OK) != 0)
        return 0;
    const char *nth = getenv("CORVELLASYNE_FAIL_CALL");
    if (++armedCalls != (nth != NULL ? atol(nth) : 1))
        return 0;
    SDL_SetError("injected failure of %s, call %ld", names[function], calls[function]);
    failed = 1;
    WriteCounts("failed");
    WriteOutputTarget();
    return 1;
}

/* Programs that the program (or a sanitizer) starts inherit the preload;
 * one that never called SDL must not overwrite the program's counts. */
__attribute__((destructor)) static void AtExit(void)
{
    for (int i = 0; i < kFunctions; ++i) {
        if (calls[i] != 0) {
            WriteCounts("exited");
            return;
        }
    }
}

/* SDL itself, found behind this library. ISO C has no conversion from an
 * object pointer to a function pointer: dlsym's answer is copied instead, as
 * a pointer to any function, and each caller casts it back to its own type. */
typedef void (*AnyFunction)(void);

static AnyFunction Real(enum Function function)
{
    void *address = dlsym(RTLD_NEXT, names[function]);
    if (address == NULL) {
        fprintf(stderr, "sdl_interposer: %s not found behind the preloaded library\n", names[function]);
        abort();
    }
    AnyFunction real = NULL;
    memcpy(&real, &address, sizeof real);
    return real;
}

int SDL_Init(Uint32 flags)
{
    if (Fails(kInit))
        return -1;
    return ((int (*)(Uint32))Real(kInit))(flags);
}

SDL_Window *SDL_CreateWindow(const char *title, int x, int y, int w, int h, Uint32 flags)
{
    if (Fails(kCreateWindow))
        return NULL;
    return ((SDL_Window * (*)(const char *, int, int, int, int, Uint32))
                Real(kCreateWindow))(title, x, y, w, h, flags);
}

SDL_Renderer *SDL_CreateRenderer(SDL_Window *window, int index, Uint32 flags)
{
    if (Fails(kCreateRenderer))
        return NULL;
    return ((SDL_Renderer * (*)(SDL_Window *, int, Uint32)) Real(kCreateRenderer))(window, index,
                                                                                   flags);
}

SDL_Texture *SDL_CreateTexture(SDL_Renderer *renderer, Uint32 format, int access, int w, int h)
{
    if (Fails(kCreateTexture))
        return NULL;
    return ((SDL_Texture * (*)(SDL_Renderer *, Uint32, int, int, int))
                Real(kCreateTexture))(renderer, format, access, w, h);
}

int SDL_SetRenderDrawColor(SDL_Renderer *renderer, Uint8 r, Uint8 g, Uint8 b, Uint8 a)
{
    if (Fails(kSetRenderDrawColor))
        return -1;
    return ((int (*)(SDL_Renderer *, Uint8, Uint8, Uint8, Uint8))Real(kSetRenderDrawColor))(
        renderer, r, g, b, a);
}

int SDL_RenderClear(SDL_Renderer *renderer)
{
    if (Fails(kRenderClear))
        return -1;
    return ((int (*)(SDL_Renderer *))Real(kRenderClear))(renderer);
}

int SDL_UpdateTexture(SDL_Texture *texture, const SDL_Rect *rect, const void *pixels, int pitch)
{
    if (Fails(kUpdateTexture))
        return -1;
    return ((int (*)(SDL_Texture *, const SDL_Rect *, const void *, int))Real(kUpdateTexture))(
        texture, rect, pixels, pitch);
}

int SDL_RenderCopy(SDL_Renderer *renderer, SDL_Texture *texture, const SDL_Rect *srcrect,
                   const SDL_Rect *dstrect)
{
    if (Fails(kRenderCopy))
        return -1;
    return ((int (*)(SDL_Renderer *, SDL_Texture *, const SDL_Rect *, const SDL_Rect *))Real(
        kRenderCopy))(renderer, texture, srcrect, dstrect);
}

/* Counted only: SDL gives these no way to fail. */
static void WriteFirstPresent(void)
{
    const char *path = getenv("CORVELLASYNE_FIRST_PRESENT");
    if (path == NULL)
        return;
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    FILE *file = fopen(path, "w");
    if (file == NULL)
        return;
    fprintf(file, "%.3f\n", (double)now.tv_sec * 1e3 + (double)now.tv_nsec / 1e6);
    fclose(file);
}

static void WritePresents(void)
{
    const char *path = getenv("CORVELLASYNE_PRESENTS");
    if (path == NULL)
        return;
    FILE *file = fopen(path, "w");
    if (file == NULL)
        return;
    fprintf(file, "%ld\n", calls[kRenderPresent]);
    fclose(file);
}

void SDL_RenderPresent(SDL_Renderer *renderer)
{
    ++calls[kRenderPresent];
    ((void (*)(SDL_Renderer *))Real(kRenderPresent))(renderer);
    if (calls[kRenderPresent] == 1)
        WriteFirstPresent();
    WritePresents();
}

int SDL_PollEvent(SDL_Event *event)
{
    ++calls[kPollEvent];
    return ((int (*)(SDL_Event *))Real(kPollEvent))(event);
}
