/*
 * Frees a record's text handle and nulls it, so a repeated call does nothing.
 */
#include "susie/SusieApi.h"

void ReleasePictureInfo(SusiePictureInfo* info)
{
    if (info != nullptr && info->hInfo != nullptr) {
        LocalFree(info->hInfo);
        info->hInfo = nullptr;
    }
}
