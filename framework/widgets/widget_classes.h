// The widget classes of the window files, by element name: "button", "edit", "list",
// "label", "image", "slider", "checkbox".
#pragma once

// Enters the seven classes in the window files' class table (images may share ids).
// Called once at start, before the first window file loads; calling it again
// changes nothing.
void RegisterWindowFileWidgetClasses();
