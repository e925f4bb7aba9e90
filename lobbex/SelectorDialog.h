#pragma once

#include "lobbex/ServerSetting.h"

#include <string>

#include <gtk/gtk.h>

// The program's one dialog: the server name to edit, the computer's own
// address, and a button that copies that address to the clipboard.
class SelectorDialog {
public:
    // path: the internet.txt to edit.
    explicit SelectorDialog(const std::string& path);
    virtual ~SelectorDialog();

    SelectorDialog(const SelectorDialog&) = delete;
    SelectorDialog& operator=(const SelectorDialog&) = delete;

    // Shows the dialog and returns when it has ended, by OK, Cancel, Escape
    // or the close box. True when it ended with OK.
    bool run();

private:
    void build();
    void place(GtkWidget* child, int x, int y, int width, int height);
    void initialize();
    void showMessage(const char* text, const char* caption);
    void end(bool withOk);
    void copyAddress();

    static void onOk(GtkButton*, gpointer self);
    static void onCancel(GtkButton*, gpointer self);
    static void onCopy(GtkButton*, gpointer self);
    static gboolean onDelete(GtkWidget*, GdkEvent*, gpointer self);
    static gboolean onKeyPress(GtkWidget*, GdkEventKey* event, gpointer self);

    ServerSetting setting;
    GtkWidget* window = nullptr;
    GtkWidget* layout = nullptr;
    GtkWidget* serverEdit = nullptr;
    GtkWidget* addressDisplay = nullptr;
    GtkWidget* okButton = nullptr;
    GtkWidget* copyButton = nullptr;
    // Pixels per dialog unit, across and down, from the dialog's font.
    double unitWidth = 1.5;
    double unitHeight = 1.625;
    bool running = false;
    bool accepted = false;
    bool copied = false;
};
