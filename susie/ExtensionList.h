// The list of extensions that a change run accepts: "bmp;" and what each
// loaded plug-in declares, such as "bmp;jpg;jpeg;png;".
#pragma once

class CSusiePluginManager;

// Rewrites `list` (a 261-byte buffer) as "bmp;" followed by each plug-in's
// file-type filters, each lowercased, without '*' and '.', ending in ';': the
// filter of info number 2 whatever the plug-in answers, then those of 4, 6,
// ... up to the first answer of 0 or empty text. A plug-in without
// GetPluginInfo contributes nothing. Returns 1 when every contribution
// fitted within 260 characters; 0 when `list` is null (nothing written) or
// one did not fit, and the list then ends with the contributions before it.
int MakeExtensionList(char* list, CSusiePluginManager* manager);
