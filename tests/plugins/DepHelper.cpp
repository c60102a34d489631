// The DLL that needsdep.spi imports; exported through dephelper.def.
#include <windows.h>

extern "C" int WINAPI DepHelperValue(void)
{
    return 42;
}
