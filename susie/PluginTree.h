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
