/*
 * Entry point: hands the arguments to SelectorApp and returns its exit code.
 */
#include "lobbex/SelectorApp.h"

int main(int argc, char** argv)
{
    SelectorApp app;
    return app.run(argc, argv);
}
