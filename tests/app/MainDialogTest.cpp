#include <gtest/gtest.h>

#include <SDL.h>

#include <cstring>

#include "TempFolder.h"
#include "app/GameApp.h"
#include "app/MainDialog.h"
#include "game/Game.h"

namespace {

// The colour of one pixel of a surface, as 0xRRGGBB.
Uint32 pixelAt(SDL_Surface* surface, int x, int y)
{
    Uint32 value = 0;
    SDL_LockSurface(surface);
    const auto* row = static_cast<const Uint8*>(surface->pixels) + y * surface->pitch;
    std::memcpy(&value, row + x * surface->format->BytesPerPixel, surface->format->BytesPerPixel);
    SDL_UnlockSurface(surface);
    Uint8 r = 0, g = 0, b = 0;
    SDL_GetRGB(value, surface->format, &r, &g, &b);
    return (Uint32(r) << 16) | (Uint32(g) << 8) | b;
}

Uint8 alphaAt(SDL_Surface* surface, int x, int y)
{
    Uint32 value = 0;
    SDL_LockSurface(surface);
    const auto* row = static_cast<const Uint8*>(surface->pixels) + y * surface->pitch;
    std::memcpy(&value, row + x * surface->format->BytesPerPixel, surface->format->BytesPerPixel);
    SDL_UnlockSurface(surface);
    Uint8 r = 0, g = 0, b = 0, a = 0;
    SDL_GetRGBA(value, surface->format, &r, &g, &b, &a);
    return a;
}

TEST(MainDialogTest, BuiltInPicturesAndIconDecode)
{
    struct Expected {
        int resource, width, height;
    };
    // The pictures fill their controls pixel for pixel.
    for (Expected e : {Expected{175, 280, 279}, Expected{151, 96, 63}, Expected{128, 64, 64}}) {
        SDL_Surface* picture = MainDialog::loadPicture(e.resource);
        ASSERT_NE(picture, nullptr) << e.resource << ": " << SDL_GetError();
        EXPECT_EQ(picture->w, e.width) << e.resource;
        EXPECT_EQ(picture->h, e.height) << e.resource;
        SDL_FreeSurface(picture);
    }
    EXPECT_EQ(MainDialog::loadPicture(999), nullptr);

    // The icon is a rounded square: clear in its corners, solid in the middle.
    SDL_Surface* icon = MainDialog::loadPicture(MainDialog::iconResource);
    ASSERT_NE(icon, nullptr);
    EXPECT_NE(icon->format->Amask, 0u);
    EXPECT_EQ(alphaAt(icon, 0, 0), 0);
    EXPECT_EQ(alphaAt(icon, 32, 32), 255);
    SDL_FreeSurface(icon);
}

TEST(MainDialogTest, WindowShowsThePicturesAtTheirPlaces)
{
    MainDialog dialog;
    ASSERT_TRUE(dialog.OnInitDialog());
    SDL_Window* window = dialog.window();
    ASSERT_NE(window, nullptr);
    EXPECT_STREQ(SDL_GetWindowTitle(window), "Quorvid - Drivane v2.00");
    int width = 0, height = 0;
    SDL_GetWindowSize(window, &width, &height);
    EXPECT_EQ(width, 525);  // 350 dialog units across
    EXPECT_EQ(height, 360); // 222 down
    EXPECT_TRUE(dialog.hasIcon());
    EXPECT_EQ(dialog.pictureCount(), 2);

    dialog.OnPaint();
    SDL_Surface* surface = SDL_GetWindowSurface(window);
    ASSERT_NE(surface, nullptr);
    // Black around the pictures.
    EXPECT_EQ(pixelAt(surface, 2, 2), 0u);
    EXPECT_EQ(pixelAt(surface, 116, 150), 0u); // left of picture 175 (x 117..396)
    EXPECT_EQ(pixelAt(surface, 300, 10), 0u);  // above it (y 11..289)
    EXPECT_EQ(pixelAt(surface, 417, 320), 0u); // left of picture 151 (x 418..513, y 286..348)
    EXPECT_EQ(pixelAt(surface, 520, 355), 0u);
    // Each picture's pixels where they belong: the title in the main picture
    // (row 62 is its baseline) and the name in the badge.
    SDL_Surface* main = MainDialog::loadPicture(175);
    SDL_Surface* badge = MainDialog::loadPicture(151);
    ASSERT_NE(main, nullptr);
    ASSERT_NE(badge, nullptr);
    int lit = 0;
    for (int x = 0; x < 280; x += 7) {
        for (int y = 0; y < 279; y += 9) {
            EXPECT_EQ(pixelAt(surface, 117 + x, 11 + y), pixelAt(main, x, y)) << x << "," << y;
            lit += pixelAt(main, x, y) != 0 ? 1 : 0;
        }
    }
    EXPECT_GT(lit, 1000);
    for (int x = 0; x < 96; x += 5) {
        for (int y = 0; y < 63; y += 4) {
            EXPECT_EQ(pixelAt(surface, 418 + x, 286 + y), pixelAt(badge, x, y)) << x << "," << y;
        }
    }
    SDL_FreeSurface(main);
    SDL_FreeSurface(badge);
}

SDL_Event keyEvent(SDL_Window* window, SDL_Scancode scancode)
{
    SDL_Event event{};
    event.type = SDL_KEYDOWN;
    event.key.windowID = SDL_GetWindowID(window);
    event.key.state = SDL_PRESSED;
    event.key.keysym.scancode = scancode;
    event.key.keysym.sym = SDL_GetKeyFromScancode(scancode);
    return event;
}

TEST(MainDialogTest, OnlyTheCloseCommandClosesTheWindow)
{
    MainDialog dialog;
    ASSERT_TRUE(dialog.OnInitDialog());
    SDL_Window* window = dialog.window();
    for (SDL_Scancode key : {SDL_SCANCODE_ESCAPE, SDL_SCANCODE_RETURN, SDL_SCANCODE_KP_ENTER}) {
        EXPECT_FALSE(dialog.WindowProc(keyEvent(window, key))) << key;
    }
    SDL_Event event{};
    event.type = SDL_WINDOWEVENT;
    event.window.windowID = SDL_GetWindowID(window);
    event.window.event = SDL_WINDOWEVENT_EXPOSED;
    EXPECT_FALSE(dialog.WindowProc(event));
    event.window.event = SDL_WINDOWEVENT_CLOSE;
    EXPECT_TRUE(dialog.WindowProc(event));
    event.window.windowID = SDL_GetWindowID(window) + 1; // another window's
    EXPECT_FALSE(dialog.WindowProc(event));
}

// The whole start-up in one process, then a close request through the event
// queue: the loop runs frames until the queue holds the quit, and keys on
// the way never end it.
TEST(GameAppTest, StartsRunsFramesAndEndsOnTheCloseBox)
{
    TempFolder folder;
    writeFile("racing.cfg", "Language=de\nReverseStereo=1\nUseHardwareAcceleration=0\nMusicVolume=30\n");
    {
        GameApp app;
        ASSERT_TRUE(app.InitInstance());
        ASSERT_TRUE(app.gameReady());
        Game* game = app.game();
        ASSERT_NE(game, nullptr);
        EXPECT_TRUE(game->initialized);
        EXPECT_STREQ(game->language, "de");
        EXPECT_TRUE(game->reverseStereo);
        EXPECT_FALSE(game->hardwareAcceleration);
        EXPECT_EQ(game->musicVolume, 30);
        EXPECT_TRUE(static_cast<bool>(game->pumpEvents));

        for (long frame = 0; frame < 3; ++frame) {
            EXPECT_TRUE(app.OnIdle(frame));
        }
        EXPECT_GT(game->raceClock, 0.0f);

        // Escape and Return go to the game; the close box, seen during one of
        // the game's waits, is kept until the loop asks.
        for (SDL_Scancode key : {SDL_SCANCODE_ESCAPE, SDL_SCANCODE_RETURN}) {
            SDL_Event event = keyEvent(app.mainDialog()->window(), key);
            SDL_PushEvent(&event);
        }
        game->wait(20);
        EXPECT_FALSE(app.closeRequested());
        SDL_Event quit{};
        quit.type = SDL_QUIT;
        SDL_PushEvent(&quit);
        game->wait(20);
        EXPECT_TRUE(app.closeRequested());
        EXPECT_EQ(app.Run(), 0);
    }
    EXPECT_EQ(SDL_WasInit(SDL_INIT_VIDEO), 0u);
}

} // namespace
