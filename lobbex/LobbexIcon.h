#pragma once

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <glib.h>

// The program's icon, drawn with cairo: a globe on a blue tile with a marker
// for the server. Returns a new reference.
GdkPixbuf* drawLobbexIcon(int size);

// The icon in the sizes window managers ask for (16 to 64 pixels); the list
// and its pixbufs belong to the caller (g_list_free_full with g_object_unref).
GList* lobbexIconList();
