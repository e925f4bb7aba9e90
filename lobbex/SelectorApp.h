#pragma once

// The program: answers --version and --help without a display, otherwise
// shows the dialog once and ends when it closes.
class SelectorApp {
public:
    SelectorApp();
    virtual ~SelectorApp();

    // The process's exit code.
    int run(int argc, char** argv);
};
