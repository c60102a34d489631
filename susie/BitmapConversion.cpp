// CSusiePlugin::SaveAsBitmap: a picture decoded by a plug-in, written as a
// BMP file.
#include "susie/PluginPicture.h"
#include "susie/SusiePlugin.h"

int CSusiePlugin::SaveAsBitmap(const char* source, const char* target)
{
    if (target == nullptr) {
        return -1;
    }
    PluginPicture picture;
    const int code = DecodeWithPlugin(this, source, &picture);
    if (code != 0) {
        return code;
    }
    const int result = WritePluginPicture(target, picture);
    ReleasePluginPicture(&picture);
    return result;
}
