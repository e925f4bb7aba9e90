#pragma once

#include <memory>

struct SDL_Surface;
struct SDL_Window;
union SDL_Event;

// The game's only window: a small black dialog captioned
// "Quorvid - Drivane v2.00" showing two pictures and the game's icon. It
// exists to own the process on the desktop, to give the input devices a
// window (the keyboard is read while it has the focus) and to let the player
// quit with its close box. Its layout is given in dialog units, as the
// original dialog template was, and converted to pixels here.
//
// The window owns SDL's video subsystem: it starts it when created and
// stops it when destroyed, so the game that reads the keyboard through it
// must be destroyed first.
class MainDialog {
public:
    // Loads the icon and the pictures built into the program.
    MainDialog();
    virtual ~MainDialog();

    MainDialog(const MainDialog&) = delete;
    MainDialog& operator=(const MainDialog&) = delete;

    // Opens the window with its icon and draws it; false (with the reason on
    // the standard error) when there is no video device to open it on.
    bool OnInitDialog();
    // Draws the black background and the two pictures.
    void OnPaint();
    // Handles one event: redraws when the window was uncovered; true when
    // the event is the window's close command (the close box). Keys are not
    // handled here: they belong to the game's keyboard, so neither Escape
    // nor Return ever closes the window.
    bool WindowProc(const SDL_Event& event);

    SDL_Window* window() const { return sdlWindow; }
    bool hasIcon() const { return icon != nullptr; }
    int pictureCount() const;

    // Dialog units to pixels: 1 unit is 1.5 pixels across and 1.625 down
    // (the base units of the dialog's 8-point font, 6 x 13 pixels, over 4 and 8).
    static constexpr int pixelsAcross(int dialogUnits) { return dialogUnits * 3 / 2; }
    static constexpr int pixelsDown(int dialogUnits) { return dialogUnits * 13 / 8; }

    static constexpr const char* caption = "Quorvid - Drivane v2.00";
    static constexpr int widthUnits = 350;
    static constexpr int heightUnits = 222;

    // A picture control: the built-in picture and its place in dialog units.
    struct Picture {
        int resource;
        int x, y, width, height;
    };
    static constexpr Picture pictures[2] = {
        {175, 78, 7, 187, 172},
        {151, 279, 176, 64, 39},
    };
    static constexpr int iconResource = 128;

    // The built-in picture of that number decoded into a surface, or null.
    static SDL_Surface* loadPicture(int resource);

private:
    struct SurfaceDeleter {
        void operator()(SDL_Surface* surface) const;
    };
    using SurfacePointer = std::unique_ptr<SDL_Surface, SurfaceDeleter>;

    SDL_Window* sdlWindow = nullptr; // owned
    bool videoStarted = false;
    SurfacePointer icon;
    SurfacePointer pictureSurfaces[2];
};
