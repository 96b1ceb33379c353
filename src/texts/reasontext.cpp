/*
 * Turns an errno value into the window's wording: six common codes map to message-table
 * identifiers looked up in the active language, and every other nonzero code goes to systemReason.
 */
#include "reasontext.h"

#include "messageids.h"
#include "messagetable.h"
#include "wholefile.h"

#include <cerrno>

QString reasonText(int errorCode, const QString &fallback)
{
    const char *id = nullptr;
    switch (errorCode) {
    case 0:
        return fallback;
    case ENOSPC:
        id = Msg::KLV_ReasonNoSpace;
        break;
    case EACCES:
    case EPERM:
        id = Msg::KLV_ReasonNoPermission;
        break;
    case EROFS:
        id = Msg::KLV_ReasonReadOnly;
        break;
    case EDQUOT:
        id = Msg::KLV_ReasonQuota;
        break;
    case ENOENT:
        id = Msg::KLV_ReasonNoSuchFile;
        break;
    case EIO:
        id = Msg::KLV_ReasonInputOutput;
        break;
    default:
        return systemReason(errorCode);
    }
    // An identifier the table lacks gives an empty text, so the system's own wording is used
    // instead of a blank reason.
    const QString text = GetTextOrDefault(QString::fromLatin1(id));
    return text.isEmpty() ? systemReason(errorCode) : text;
}
