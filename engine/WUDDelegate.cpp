/*
 * Wraps the delegate's fixed-buffer callback in a string, handling a null delegate and an
 * unterminated answer.
 */
#include "WUDDelegate.h"

std::string WUDAskSampleLocation(WUDDelegate* delegate, const std::string& missingPath)
{
    if (delegate == nullptr)
        return {};
    char answer[WUDDelegate::answerSize] = {};
    delegate->locateSampleFolder(missingPath.c_str(), answer);
    answer[WUDDelegate::answerSize - 1] = '\0';
    return std::string(answer);
}
