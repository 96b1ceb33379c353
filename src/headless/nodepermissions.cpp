/*
 * Describes a filesystem node for messages in the letters of ls: type, the three permission
 * triples with setuid, setgid and sticky, the owner and group names, and whether an access ACL is
 * present. nodePermissions stats the path, builds the letters with modeString, and falls back to
 * numeric ids when a name cannot be found.
 */
#include "nodepermissions.h"

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/xattr.h>

namespace
{

// Regular files and any type not listed give '-'.
QChar typeLetter(mode_t mode)
{
    switch (mode & S_IFMT) {
    case S_IFCHR:
        return QLatin1Char('c');
    case S_IFBLK:
        return QLatin1Char('b');
    case S_IFDIR:
        return QLatin1Char('d');
    case S_IFLNK:
        return QLatin1Char('l');
    case S_IFIFO:
        return QLatin1Char('p');
    case S_IFSOCK:
        return QLatin1Char('s');
    default:
        return QLatin1Char('-');
    }
}

// The execute place of one class: `special` (setuid, setgid, sticky) shows
// as a letter, lower case when execute is set too.
QChar executeLetter(bool execute, bool special, char specialLetter)
{
    // Setuid with owner execute gives 's', without it 'S'; sticky without execute for others gives
    // 'T'.
    if (special)
        return QLatin1Char(execute ? specialLetter : char(specialLetter - 'a' + 'A'));
    return QLatin1Char(execute ? 'x' : '-');
}

} // namespace

// For example mode 0100755 gives "-rwxr-xr-x" and a character device with 0660 gives "crw-rw----".
QString modeString(mode_t mode)
{
    QString text(typeLetter(mode));
    text += QLatin1Char(mode & S_IRUSR ? 'r' : '-');
    text += QLatin1Char(mode & S_IWUSR ? 'w' : '-');
    text += executeLetter(mode & S_IXUSR, mode & S_ISUID, 's');
    text += QLatin1Char(mode & S_IRGRP ? 'r' : '-');
    text += QLatin1Char(mode & S_IWGRP ? 'w' : '-');
    text += executeLetter(mode & S_IXGRP, mode & S_ISGID, 's');
    text += QLatin1Char(mode & S_IROTH ? 'r' : '-');
    text += QLatin1Char(mode & S_IWOTH ? 'w' : '-');
    text += executeLetter(mode & S_IXOTH, mode & S_ISVTX, 't');
    return text;
}

std::optional<NodePermissions> nodePermissions(const QString &path)
{
    const QByteArray nativePath = path.toLocal8Bit();
    struct stat status = {};
    // stat follows symbolic links, so the letters describe the link's target; a path that cannot
    // be stat'ed gives nullopt.
    if (::stat(nativePath.constData(), &status) != 0)
        return std::nullopt;
    NodePermissions permissions;
    permissions.mode = modeString(status.st_mode);
    // Called on the one thread of the window-less modes, so the static
    // results of getpwuid and getgrgid are not shared.
    const passwd *user = ::getpwuid(status.st_uid);
    // A uid with no account entry shows as its number.
    permissions.owner =
        user ? QString::fromLocal8Bit(user->pw_name) : QString::number(status.st_uid);
    const group *grp = ::getgrgid(status.st_gid);
    permissions.group = grp ? QString::fromLocal8Bit(grp->gr_name) : QString::number(status.st_gid);
    // With a size of 0, getxattr returns the attribute's length; an error such as a missing
    // attribute returns -1, so only a non-empty ACL counts.
    permissions.hasAcl =
        ::getxattr(nativePath.constData(), "system.posix_acl_access", nullptr, 0) > 0;
    return permissions;
}
