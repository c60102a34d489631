// The list of extensions that a change run accepts: "bmp;" and what each
// loaded plug-in declares, such as "bmp;jpg;jpeg;png;".
#pragma once

class CSusiePluginManager;

// Rewrites `list` (a 261-byte buffer) as "bmp;" followed by each plug-in's
// first file-type filter, lowercased, without '*' and '.', ending in ';'. A
// plug-in without GetPluginInfo contributes nothing. Returns 1 when every
// contribution fitted within 260 characters; 0 when `list` is null (nothing
// written) or one did not fit, and the list then ends with the contributions
// before it.
int MakeExtensionList(char* list, CSusiePluginManager* manager);
