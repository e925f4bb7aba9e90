#include "lobbex/SelectorDialog.h"

#include "lobbex/LobbexIcon.h"
#include "lobbex/Network.h"

#include <string>

namespace {

constexpr const char* caption = "Quorvid - Lobbex";
constexpr const char* labelText = "Enter the name or IP address of the internet server :";

// The dialog's size and its controls' places in dialog units (x, y, width, height).
constexpr int dialogWidth = 224;
constexpr int dialogHeight = 109;

void setAccessibleName(GtkWidget* widget, const char* name)
{
    AtkObject* accessible = gtk_widget_get_accessible(widget);
    if (accessible)
        atk_object_set_name(accessible, name);
}

} // namespace

SelectorDialog::SelectorDialog(const std::string& path)
    : setting(path, [this](const char* text, const char* title) { showMessage(text, title); })
{
    build();
}

SelectorDialog::~SelectorDialog()
{
    if (window)
        gtk_widget_destroy(window);
}

void SelectorDialog::build()
{
    window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(window), caption);
    gtk_window_set_resizable(GTK_WINDOW(window), FALSE);
    gtk_window_set_position(GTK_WINDOW(window), GTK_WIN_POS_CENTER);
    GList* icons = lobbexIconList();
    gtk_window_set_icon_list(GTK_WINDOW(window), icons);
    g_list_free_full(icons, g_object_unref);

    // A dialog unit is a quarter of the font's average letter width across
    // and an eighth of its line height down, so the layout grows with the font.
    PangoLayout* measure = gtk_widget_create_pango_layout(window,
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
    int textWidth = 0;
    int textHeight = 0;
    pango_layout_get_pixel_size(measure, &textWidth, &textHeight);
    g_object_unref(measure);
    if (textWidth > 0 && textHeight > 0) {
        unitWidth = textWidth / 52.0 / 4.0;
        unitHeight = textHeight / 8.0;
    }

    layout = gtk_fixed_new();
    gtk_widget_set_size_request(layout, int(dialogWidth * unitWidth + 0.5), int(dialogHeight * unitHeight + 0.5));
    gtk_container_add(GTK_CONTAINER(window), layout);

    // Added in the dialog's tab order: OK, Cancel, the edit, the texts, Copy.
    // Tab moves through them by place, which gives the same cycle.
    okButton = gtk_button_new_with_label("OK");
    gtk_widget_set_can_default(okButton, TRUE);
    setAccessibleName(okButton, "OK");
    place(okButton, 112, 88, 50, 14);

    GtkWidget* cancelButton = gtk_button_new_with_label("Cancel");
    setAccessibleName(cancelButton, "Cancel");
    place(cancelButton, 167, 88, 50, 14);

    serverEdit = gtk_entry_new();
    gtk_entry_set_max_length(GTK_ENTRY(serverEdit), ServerSetting::maxServerLength);
    gtk_entry_set_activates_default(GTK_ENTRY(serverEdit), TRUE);
    // The place's width rules, not the entry's default width in characters.
    gtk_entry_set_width_chars(GTK_ENTRY(serverEdit), 1);
    // A pasted text with line breaks keeps only its first line.
    g_object_set(serverEdit, "truncate-multiline", TRUE, nullptr);
    place(serverEdit, 142, 27, 75, 14);

    GtkWidget* label = gtk_label_new(labelText);
    gtk_label_set_line_wrap(GTK_LABEL(label), TRUE);
    gtk_label_set_xalign(GTK_LABEL(label), 0.0f);
    gtk_label_set_yalign(GTK_LABEL(label), 0.0f);
    gtk_label_set_mnemonic_widget(GTK_LABEL(label), serverEdit);
    place(label, 7, 10, 172, 15);
    setAccessibleName(serverEdit, labelText);

    addressDisplay = gtk_label_new("Your IP address is unknown.");
    gtk_label_set_xalign(GTK_LABEL(addressDisplay), 0.0f);
    gtk_label_set_yalign(GTK_LABEL(addressDisplay), 0.0f);
    place(addressDisplay, 7, 45, 172, 15);

    copyButton = gtk_button_new_with_label("Copy IP to clipboard");
    setAccessibleName(copyButton, "Copy IP to clipboard");
    place(copyButton, 130, 65, 87, 14);
    // A screen reader announces the address along with the button.
    AtkObject* copyAccessible = gtk_widget_get_accessible(copyButton);
    AtkObject* addressAccessible = gtk_widget_get_accessible(addressDisplay);
    if (copyAccessible && addressAccessible) {
        atk_object_add_relationship(copyAccessible, ATK_RELATION_DESCRIBED_BY, addressAccessible);
        atk_object_add_relationship(addressAccessible, ATK_RELATION_DESCRIPTION_FOR, copyAccessible);
    }

    g_signal_connect(okButton, "clicked", G_CALLBACK(onOk), this);
    g_signal_connect(cancelButton, "clicked", G_CALLBACK(onCancel), this);
    g_signal_connect(copyButton, "clicked", G_CALLBACK(onCopy), this);
    g_signal_connect(window, "delete-event", G_CALLBACK(onDelete), this);
    g_signal_connect(window, "key-press-event", G_CALLBACK(onKeyPress), this);
}

void SelectorDialog::place(GtkWidget* child, int x, int y, int width, int height)
{
    gtk_widget_set_size_request(child, int(width * unitWidth + 0.5), int(height * unitHeight + 0.5));
    gtk_fixed_put(GTK_FIXED(layout), child, int(x * unitWidth + 0.5), int(y * unitHeight + 0.5));
}

void SelectorDialog::initialize()
{
    std::string server = setting.load();
    // The entry takes UTF-8 only; a file written in another encoding shows
    // its odd bytes as replacement characters instead of being refused.
    gchar* text = g_utf8_make_valid(server.c_str(), -1);
    gtk_entry_set_text(GTK_ENTRY(serverEdit), text);
    g_free(text);

    std::string address = "Your IP address is " + Network::formatAddress(Network::localIP());
    gtk_label_set_text(GTK_LABEL(addressDisplay), address.c_str());

    gtk_window_set_default(GTK_WINDOW(window), okButton);
    gtk_widget_grab_focus(serverEdit);
}

void SelectorDialog::showMessage(const char* text, const char* title)
{
    GtkWidget* message = gtk_message_dialog_new(GTK_WINDOW(window), GTK_DIALOG_MODAL, GTK_MESSAGE_WARNING,
                                                GTK_BUTTONS_OK, "%s", text);
    gtk_window_set_title(GTK_WINDOW(message), title);
    gtk_window_set_position(GTK_WINDOW(message), GTK_WIN_POS_CENTER);
    gtk_dialog_run(GTK_DIALOG(message));
    gtk_widget_destroy(message);
}

bool SelectorDialog::run()
{
    initialize();
    gtk_widget_show_all(window);
    gtk_widget_grab_focus(serverEdit);
    running = true;
    gtk_main();

    if (copied) {
        // The clipboard's text lives in this process; hand it to a clipboard
        // manager, when one runs, so that it survives the program's end.
        gtk_clipboard_store(gtk_widget_get_clipboard(window, GDK_SELECTION_CLIPBOARD));
    }
    return accepted;
}

void SelectorDialog::end(bool withOk)
{
    if (!running)
        return;
    running = false;
    accepted = withOk;
    if (withOk)
        setting.finish(true, gtk_entry_get_text(GTK_ENTRY(serverEdit)));
    gtk_widget_hide(window);
    gtk_main_quit();
}

void SelectorDialog::copyAddress()
{
    std::string address = Network::formatAddress(Network::localIP());
    GtkClipboard* clipboard = gtk_widget_get_clipboard(window, GDK_SELECTION_CLIPBOARD);
    gtk_clipboard_set_text(clipboard, address.c_str(), -1);
    gtk_clipboard_set_can_store(clipboard, nullptr, 0);
    copied = true;
}

void SelectorDialog::onOk(GtkButton*, gpointer self)
{
    static_cast<SelectorDialog*>(self)->end(true);
}

void SelectorDialog::onCancel(GtkButton*, gpointer self)
{
    static_cast<SelectorDialog*>(self)->end(false);
}

void SelectorDialog::onCopy(GtkButton*, gpointer self)
{
    static_cast<SelectorDialog*>(self)->copyAddress();
}

gboolean SelectorDialog::onDelete(GtkWidget*, GdkEvent*, gpointer self)
{
    static_cast<SelectorDialog*>(self)->end(false);
    return TRUE; // the window is destroyed by its owner, not by the close box
}

gboolean SelectorDialog::onKeyPress(GtkWidget*, GdkEventKey* event, gpointer self)
{
    if (event->keyval != GDK_KEY_Escape)
        return FALSE;
    static_cast<SelectorDialog*>(self)->end(false);
    return TRUE;
}
