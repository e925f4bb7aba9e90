/*
 * Builds and runs the game's one window on SDL's video subsystem. The constructor decodes the
 * built-in icon and pictures into surfaces before any window exists. OnInitDialog starts video and
 * opens a fixed-size window from the dialog-unit layout, and OnPaint draws straight into the
 * window's surface. WindowProc narrows SDL events to this window's own, redrawing when needed and
 * reporting only the close command. The destructor destroys the window before it stops the video
 * subsystem it started.
 */
#include "app/MainDialog.h"

#include <SDL.h>

#include <cstdio>
#include <cstring>

#include "app/EmbeddedPicture.h"

MainDialog::MainDialog()
{
    // A picture that is missing from the table or fails to decode stays a null pointer;
    // OnInitDialog and OnPaint skip it.
    icon.reset(loadPicture(iconResource));
    for (int i = 0; i < 2; ++i) {
        pictureSurfaces[i].reset(loadPicture(pictures[i].resource));
    }
}

MainDialog::~MainDialog()
{
    if (sdlWindow != nullptr) {
        SDL_DestroyWindow(sdlWindow);
    }
    if (videoStarted) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
}

void MainDialog::SurfaceDeleter::operator()(SDL_Surface* surface) const
{
    SDL_FreeSurface(surface);
}

SDL_Surface* MainDialog::loadPicture(int resource)
{
    char name[16];
    // The key has the table's "#<number>" form; 16 bytes hold "#", any int and the terminator.
    std::snprintf(name, sizeof name, "#%d", resource);
    for (std::size_t i = 0; i < embeddedPictureCount; ++i) {
        if (std::strcmp(embeddedPictures[i].name, name) == 0) {
            SDL_RWops* bytes =
                SDL_RWFromConstMem(embeddedPictures[i].bytes, static_cast<int>(embeddedPictures[i].size));
            // The 1 hands the memory stream to SDL_LoadBMP_RW, which closes it whether decoding
            // succeeds or fails.
            return bytes != nullptr ? SDL_LoadBMP_RW(bytes, 1) : nullptr;
        }
    }
    return nullptr;
}

int MainDialog::pictureCount() const
{
    int count = 0;
    for (const SurfacePointer& picture : pictureSurfaces) {
        count += picture != nullptr ? 1 : 0;
    }
    return count;
}

bool MainDialog::OnInitDialog()
{
    // A second call keeps the window that is already open.
    if (sdlWindow != nullptr) {
        return true;
    }
    // videoStarted keeps the subsystem to one start here and one stop in the destructor, even when
    // the window then fails to open.
    if (!videoStarted) {
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
            std::fprintf(stderr, "drivane: no display for the game window: %s\n", SDL_GetError());
            return false;
        }
        videoStarted = true;
    }
    // The window manager places the window; it keeps the dialog's fixed size.
    sdlWindow = SDL_CreateWindow(caption, SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, pixelsAcross(widthUnits),
                                 pixelsDown(heightUnits), SDL_WINDOW_SHOWN);
    if (sdlWindow == nullptr) {
        std::fprintf(stderr, "drivane: cannot open the game window: %s\n", SDL_GetError());
        return false;
    }
    if (icon) {
        SDL_SetWindowIcon(sdlWindow, icon.get());
    }
    OnPaint();
    return true;
}

void MainDialog::OnPaint()
{
    if (sdlWindow == nullptr) {
        return;
    }
    // The window's own surface: no renderer or graphics driver is needed, and
    // it works the same on a desktop and on the headless video driver.
    SDL_Surface* surface = SDL_GetWindowSurface(sdlWindow);
    if (surface == nullptr) {
        return;
    }
    SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0, 0, 0));
    for (int i = 0; i < 2; ++i) {
        if (!pictureSurfaces[i]) {
            continue;
        }
        const Picture& place = pictures[i];
        // The size comes from converting both edges, so adjacent edges round the same way: picture
        // 175 spans x 117..397 (width 280) and y 11..290 (height 279).
        SDL_Rect target{pixelsAcross(place.x), pixelsDown(place.y),
                        pixelsAcross(place.x + place.width) - pixelsAcross(place.x),
                        pixelsDown(place.y + place.height) - pixelsDown(place.y)};
        // The whole picture is stretched to fill the target rectangle.
        SDL_BlitScaled(pictureSurfaces[i].get(), nullptr, surface, &target);
    }
    SDL_UpdateWindowSurface(sdlWindow);
}

bool MainDialog::WindowProc(const SDL_Event& event)
{
    // Events of other types, or for other windows, are not this dialog's and report no close.
    if (event.type != SDL_WINDOWEVENT || sdlWindow == nullptr || event.window.windowID != SDL_GetWindowID(sdlWindow)) {
        return false;
    }
    switch (event.window.event) {
    case SDL_WINDOWEVENT_EXPOSED:
    case SDL_WINDOWEVENT_SHOWN:
    case SDL_WINDOWEVENT_RESTORED:
    case SDL_WINDOWEVENT_SIZE_CHANGED: OnPaint(); return false;
    // The only true result; the caller turns it into a close request.
    case SDL_WINDOWEVENT_CLOSE: return true;
    default: return false;
    }
}
