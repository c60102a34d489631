// A DLL that loads fine but exports nothing, like a stray DLL renamed *.spi.
#include <windows.h>

BOOL WINAPI DllMain(HINSTANCE, DWORD, LPVOID)
{
    return TRUE;
}
