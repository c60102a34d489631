#include "companion/CompanionLink.h"

HWND FindCompanion()
{
    return FindWindowW(kCompanionClass, nullptr);
}
