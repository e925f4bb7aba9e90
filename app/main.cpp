#include "app/GameApp.h"

// The game runs in the working directory, its game folder: every file it
// reads or writes is found relative to it.
int main()
{
    GameApp::installSignalHandlers();
    GameApp app;
    if (!app.InitInstance()) {
        return 1;
    }
    return app.Run();
}
