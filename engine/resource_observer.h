// A watcher of resource loading, for content checks: every name passed to
// Kiln::Resource_Load is reported with whether it was found (in the archive or on
// disk). One observer at a time; none is installed in the game, and with none the
// loader does no extra work. Called on the thread that loads (the main thread).
#pragma once

using KilnResourceObserver = void (*)(const char* name, bool found, void* context);

// Installs the observer (null removes it); context is passed back on every call.
void Kiln_SetResourceObserver(KilnResourceObserver observer, void* context);
