// SPDX-License-Identifier: MIT
// SDL started for a test, and quit again when it goes: a member of the
// fixture, declared before what SDL must still be there to destroy
// (members go in reverse order).
//
//   const SdlStarted sdl_{SDL_INIT_VIDEO, "dummy"};  // SetUp: ASSERT_EQ(sdl_.Failure(), "")
#ifndef CORVELLASYNE_TESTS_SDL_STARTED_H
#define CORVELLASYNE_TESTS_SDL_STARTED_H

#include <SDL.h>

#include <string>

class SdlStarted
{
public:
    // SDL_Init with `flags`, on `videoDriver` if one is named.
    explicit SdlStarted(Uint32 flags, const char *videoDriver = nullptr)
    {
        if (videoDriver != nullptr)
            SDL_SetHint(SDL_HINT_VIDEODRIVER, videoDriver);
        if (SDL_Init(flags) != 0)
            failure_ = std::string("SDL_Init: ") + SDL_GetError();
    }
    ~SdlStarted() { SDL_Quit(); }
    SdlStarted(const SdlStarted &) = delete;
    SdlStarted &operator=(const SdlStarted &) = delete;

    // What SDL said if it did not start; empty if it did.
    const std::string &Failure() const { return failure_; }

private:
    std::string failure_;
};

#endif
