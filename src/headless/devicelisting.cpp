/*
 * Prints a block of fields for each HID device, or only for modules when a device name is given,
 * then a summary line whose ListingStatus reflects the best case found. A module is locked with
 * ModuleLock before it is opened, so one that another program holds is reported as in use and
 * never opened. Identity queries run on detached threads under a deadline, and `abandoned` tells
 * the caller whether any thread outlived it.
 */
#include "devicelisting.h"

#include "devicelink.h"
#include "hidbackend.h"
#include "identityquery.h"
#include "modulechoice.h"
#include "modulelock.h"
#include "nodepermissions.h"
#include "sessionpresenter.h"
#include "udevrule.h"
#include "valueformat.h"

#include <QFileInfo>
#include <QTextStream>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

namespace
{

const QString Indent = QStringLiteral("  ");
// Labels are padded to 13 columns after the two-space indent, so values start at column 15 and
// continuation lines line up under them.
const QString Continued = QStringLiteral("               "); // under a field's value

QString yesNo(bool yes)
{
    return yes ? QStringLiteral("yes") : QStringLiteral("no");
}

QString usbIds(const HidDeviceInfo &info)
{
    return QString::asprintf("%04X:%04X", info.vendorId, info.productId);
}

void writeField(QTextStream &out, const QString &name, const QString &value)
{
    const QString label = name + QLatin1Char(':');
    // width is 15 - 2 = 13. A label that fills it, such as "identification:" with 15 characters,
    // is not cut but gets one extra space so it does not touch the value.
    const int width = int(Continued.size() - Indent.size());
    out << Indent << label.leftJustified(width) << (label.size() >= width ? " " : "") << value
        << '\n';
}

void writePermissions(QTextStream &out, const QString &path)
{
    const std::optional<NodePermissions> node = nodePermissions(path);
    if (!node) {
        writeField(out, QStringLiteral("permissions"),
                   QStringLiteral("unknown (no device file at this path)"));
        return;
    }
    QString text = QStringLiteral("%1 %2 %3").arg(node->mode, node->owner, node->group);
    if (node->hasAcl)
        text += QStringLiteral(", and an access list (getfacl %1)").arg(path);
    writeField(out, QStringLiteral("permissions"), text);
}

void writeUdevRemedy(QTextStream &out)
{
    writeField(out, QStringLiteral("access"),
               QStringLiteral("granted to the user at the seat by the udev rule"));
    out << Continued << Indent << UdevRule::ruleText() << '\n'
        << Continued
        << QStringLiteral("in %1, put there by the package, by make install or by hand:")
               .arg(UdevRule::fileName())
        << '\n';
    for (const QString &path : UdevRule::installedPaths())
        out << Continued << Indent << path
            << (QFileInfo::exists(path) ? QStringLiteral(" (present)")
                                        : QStringLiteral(" (absent)"))
            << '\n';
    out << Continued << QStringLiteral("With the rule in place, run") << '\n'
        << Continued << Indent << UdevRule::ReloadCommand << '\n'
        << Continued << QStringLiteral("then unplug the module and plug it in again.") << '\n'
        << Continued << QStringLiteral("A login without a seat (SSH) gets no access from it.")
        << '\n';
}

// The identity query on a thread of its own, given the query's deadline in
// all: a write that stalls on the endpoint blocks that thread only.
std::optional<DeviceInfoReport> askWithin(std::unique_ptr<HidHandle> handle, bool &abandoned)
{
    struct Query {
        std::mutex mutex;
        std::condition_variable done;
        bool finished = false;
        std::optional<DeviceInfoReport> answer;
        std::unique_ptr<HidHandle> handle;
    };
    // The query state is shared between this function and the thread, so whichever ends last frees
    // it. After a timeout, the detached thread keeps the handle open until ask returns.
    auto query = std::make_shared<Query>();
    query->handle = std::move(handle);
    // The deadline is taken before the thread starts, so it covers the whole query, including a
    // write that stalls.
    const auto deadline = std::chrono::steady_clock::now() +
                          std::chrono::milliseconds(IdentityQuery::AnswerDeadlineMs);
    std::thread([query] {
        std::optional<DeviceInfoReport> answer = IdentityQuery::ask(*query->handle);
        std::lock_guard lock(query->mutex);
        query->answer = answer;
        query->finished = true;
        query->done.notify_all();
    }).detach();
    std::unique_lock lock(query->mutex);
    // The predicate also covers an answer that arrived before the wait began, and it ignores
    // spurious wake-ups.
    if (!query->done.wait_until(lock, deadline, [&] { return query->finished; })) {
        abandoned = true; // the thread keeps the handle and the query
        return std::nullopt;
    }
    return query->answer;
}

} // namespace

ListingStatus listDevices(HidBackend &backend, QTextStream &out, const QString &device,
                          bool *abandoned)
{
    bool anyAbandoned = false;
    const std::vector<HidDeviceInfo> devices = backend.enumerate();
    bool modulePresent = false;
    bool moduleUsable = false;
    bool moduleHeld = false;
    int listed = 0;
    for (const HidDeviceInfo &info : devices) {
        const bool module = DeviceLink::isModule(info);
        // When a device name is given, non-modules are skipped before any lock or open.
        if (!device.isEmpty() && !module)
            continue;
        // A module another program holds is not opened, not even briefly;
        // one that is free is held while it is asked who it is.
        ModuleLock::Attempt lock;
        if (module)
            lock = ModuleLock::take(info.path);
        const std::optional<LockHolder> &holder = lock.heldBy;
        // Only a lock that another open holds skips the open. A lock taken here, or a LockProblem,
        // both lead to opening, the latter unlocked. The Attempt lives until the iteration ends,
        // so the module stays held during the identity query.
        std::unique_ptr<HidHandle> handle = holder ? nullptr : backend.open(info.path);
        const bool opens = handle != nullptr;
        ListedModule asked;
        asked.info = info;
        if (module && handle)
            asked.identity = askWithin(std::move(handle), anyAbandoned);
        // This closes a non-module's handle right after the open test; a module's handle was
        // already moved into askWithin.
        handle.reset();
        if (abandoned)
            *abandoned = anyAbandoned;
        // The name is matched against the device and its identity answer, so the query runs before
        // this filter. A device that does not answer to the name is left out of both the listing
        // and the summary.
        if (!device.isEmpty() && !answersTo(asked, device))
            continue;
        ++listed;
        modulePresent |= module;
        moduleUsable |= module && opens;
        moduleHeld |= bool(holder);

        out << info.path << '\n';
        writeField(out, QStringLiteral("product"),
                   info.productString.isEmpty() ? QStringLiteral("(none)") : info.productString);
        writeField(out, QStringLiteral("USB ids"), usbIds(info));
        writeField(out, QStringLiteral("module"), yesNo(module));
        if (module)
            writeField(out, QStringLiteral("serial"),
                       info.serialNumber.isEmpty() ? QStringLiteral("(none)") : info.serialNumber);
        if (holder) {
            writeField(out, QStringLiteral("read/write"),
                       QStringLiteral("in use by ") +
                           SessionPresenter::plainHolderText(holder->pid, holder->program));
            // Nothing more is printed for a held module: it was not opened, so there is no
            // identity to show and no reason to give.
            continue;
        }
        writeField(out, QStringLiteral("read/write"), yesNo(opens));
        if (module && opens) {
            writeField(out, QStringLiteral("identification"),
                       asked.identity ? QString::fromLatin1(asked.identity->identification)
                                      : QStringLiteral("(no answer within %1 s)")
                                            .arg(IdentityQuery::AnswerDeadlineMs / 1000));
            if (asked.identity)
                writeField(out, QStringLiteral("version"),
                           formatVersion(asked.identity->version, QLocale::c()));
        }
        if (module && !opens) {
            // The reason is looked up after the failed open. Any kind other than NoPermission is
            // printed as "unknown".
            const HidOpenProblem problem = backend.openProblem(info.path);
            writeField(out, QStringLiteral("reason"),
                       problem.kind == HidOpenProblem::Kind::NoPermission
                           ? QStringLiteral("no permission to open %1").arg(problem.node)
                           : QStringLiteral("unknown"));
            writePermissions(out, info.path);
            writeUdevRemedy(out);
        }
    }

    // When a name was given and nothing matched, NoModule is returned without the device count.
    if (!device.isEmpty() && listed == 0) {
        out << QStringLiteral("No %1 module answers to \"%2\".")
                   .arg(DeviceLink::ModuleProductString, device)
            << '\n';
        return ListingStatus::NoModule;
    }
    if (listed > 0)
        out << '\n';
    out << QStringLiteral("%1 HID device(s). ").arg(listed);
    // The checks run in order: a usable module wins over one in use elsewhere, which wins over one
    // that only fails to open. One held module plus one that opens gives ModuleUsable.
    if (moduleUsable) {
        out << QStringLiteral("A %1 module is ready.").arg(DeviceLink::ModuleProductString) << '\n';
        return ListingStatus::ModuleUsable;
    }
    if (moduleHeld) {
        out << QStringLiteral("A %1 module is present, but another program uses it.")
                   .arg(DeviceLink::ModuleProductString)
            << '\n';
        return ListingStatus::ModuleInUse;
    }
    if (modulePresent) {
        out << QStringLiteral(
                   "A %1 module is present, but it does not open for reading and writing.")
                   .arg(DeviceLink::ModuleProductString)
            << '\n';
        return ListingStatus::ModuleNotOpenable;
    }
    out << QStringLiteral("No %1 module found.").arg(DeviceLink::ModuleProductString) << '\n';
    return ListingStatus::NoModule;
}
