// Loading every plug-in of a directory tree, as a change run and the list of
// formats both do.
#pragma once

class CSusiePluginManager;

// Creates a manager, loads every *.spi module under `pluginDir` (five
// directory levels) into it and rewrites `list` (a 261-byte buffer) with
// MakeExtensionList. When memory runs out, says so in a message box without
// owner and keeps what was done: the result is then null if the manager
// itself could not be made, and `list` holds what was built so far. The
// caller deletes the manager, which unloads the modules.
CSusiePluginManager* LoadPluginTree(const char* pluginDir, char* list);

// Starts the thread that loads a tree while the caller goes on (see
// BeginLoadingPluginTree), unless that was tried already, and returns once
// the thread runs. A thread that starts or ends while plug-in modules are
// loaded runs their DllMain outside any guard, so, like the guard's workers,
// it is started (once) before the first module loads, has begun before the
// caller goes on, and never ends. Returns false when it does not run.
bool StartPluginTreeLoader();

// Starts LoadPluginTree(pluginDir, ...) on that thread and returns true. Until
// FinishLoadingPluginTree the caller makes no plug-in call (the guard takes
// them from one thread at a time), and the tree's message boxes may show
// meanwhile. Returns false, with nothing begun, when the thread does not run,
// a load is under way or `pluginDir` is over 260 characters.
bool BeginLoadingPluginTree(const char* pluginDir);

// Waits for the load begun last, however long its plug-ins take (each call
// within the guard's bound) or the user takes over its boxes, and returns
// what LoadPluginTree returned, with `list` rewritten as it rewrites it
// ("bmp;" first). Null, and `list` unchanged, when no load was begun.
CSusiePluginManager* FinishLoadingPluginTree(char* list);
