/*
 * Keeps the list of HID devices between listings and lends devices out as HidDevice objects.
 * refresh rebuilds m_entries from the backend. drop erases an entry that is not checked out and
 * otherwise only marks it unplugged; checkIn erases it later. checkOut opens two handles, and for
 * devices the m_exclusive predicate picks it may take a ModuleLock. A lock found held by another
 * program starts a once-a-second check that emits deviceChange when the lock is freed. The locks
 * of returned devices are released in a queued call. The indices given to enumerate handlers are
 * positions in m_entries, which is what checkOut takes.
 */
#include "hidcontroller.h"

#include <QMetaObject>

#include <algorithm>

namespace
{
// How often a module held by another program is looked at again.
constexpr int HeldCheckMs = 1000;
} // namespace

HidController::HidController(HidBackend *backend, QObject *parent)
    : QObject(parent), m_backend(backend)
{
    connect(m_backend, &HidBackend::devicesChanged, this, &HidController::nodesRemoved);
    m_heldCheck.setInterval(HeldCheckMs);
    connect(&m_heldCheck, &QTimer::timeout, this, &HidController::checkHeldElsewhere);
    // Queued, so a listener connected after construction still receives the first forced
    // deviceChange.
    QMetaObject::invokeMethod(
        this, [this] { refresh(true); }, Qt::QueuedConnection);
}

void HidController::nodesRemoved(const QStringList &paths)
{
    // Emitted before the relisting, so a listener can forget the nodes before any new device shows
    // up.
    if (!paths.isEmpty())
        emit nodesForgotten(paths);
    // Passing whether forget changed anything forces deviceChange after a removal even when the
    // listing shows the same path again. For example, /dev/hidraw3 removed and back gives a new
    // entry, and the old one is erased or marked.
    refresh(forget(paths));
}

bool HidController::forget(const QStringList &paths)
{
    // Only plugged-in entries match, so an entry already marked unplugged is not counted again.
    return drop(
        [&](const Entry &entry) { return entry.pluggedIn && paths.contains(entry.info.path); });
}

bool HidController::drop(const std::function<bool(const Entry &)> &gone)
{
    // True when any entry matched, whether it was erased or only marked.
    bool changed = false;
    for (auto it = m_entries.begin(); it != m_entries.end();) {
        if (!gone(*it)) {
            ++it;
            continue;
        }
        changed = true;
        // The lent HidDevice is told it is unplugged and the entry stays, so the checkedOut
        // pointer keeps a home until checkIn.
        if (it->checkedOut) {
            it->pluggedIn = false;
            it->checkedOut->setPluggedIn(false);
            ++it;
        } else {
            it = m_entries.erase(it);
        }
    }
    return changed;
}

void HidController::refresh(bool forced)
{
    // The existing-comment rule prevents a re-entrant call from listing twice.
    if (m_listing) // a notification during a listing is ignored
        return;
    m_listing = true;
    const std::vector<HidDeviceInfo> present = m_backend->enumerate();
    bool changed = drop([&](const Entry &entry) {
        return std::none_of(present.begin(), present.end(), [&](const HidDeviceInfo &info) {
            return info.path == entry.info.path;
        });
    });
    for (const HidDeviceInfo &info : present) {
        bool known = std::any_of(m_entries.begin(), m_entries.end(), [&](const Entry &entry) {
            // Matching only plugged-in entries means a path returning while its old entry is still
            // lent gets a second entry.
            return entry.pluggedIn && entry.info.path == info.path;
        });
        if (!known) {
            Entry entry;
            entry.info = info;
            m_entries.push_back(std::move(entry));
            changed = true;
        }
    }
    m_listing = false;
    // forced emits even when nothing changed.
    if (changed || forced)
        emit deviceChange();
}

void HidController::enumerate(const EnumerateHandler &handler)
{
    for (int i = 0; i < int(m_entries.size()); ++i) {
        // Unplugged entries are skipped but keep their index, so i stays a valid position for
        // checkOut.
        if (!m_entries[std::size_t(i)].pluggedIn)
            continue;
        if (!handler(m_entries[std::size_t(i)].info, i))
            break;
    }
}

std::unique_ptr<HidDevice> HidController::checkOut(int index)
{
    if (index < 0 || index >= count())
        return nullptr;
    Entry &entry = m_entries[std::size_t(index)];
    // Out of range, already lent or unplugged gives null. Otherwise a device always comes back,
    // even when opening failed, and it carries the problem.
    if (entry.checkedOut || !entry.pluggedIn)
        return nullptr;
    HidOpenProblem problem = lockFor(entry);
    std::unique_ptr<HidHandle> reader, writer;
    if (problem.kind == HidOpenProblem::Kind::None) {
        // One handle for the read thread, one for the writer: never two
        // threads inside the HID library on one handle.
        reader = m_backend->open(entry.info.path);
        // The writer is tried only once the reader opened.
        writer = reader ? m_backend->open(entry.info.path) : nullptr;
        if (!reader || !writer)
            problem = m_backend->openProblem(entry.info.path);
        // Dropped after openProblem ran, so the problem stays whatever opening gave.
        if (reader && reader->reportLengths().tooLong)
            reader.reset();
        if (!reader || !writer)
            entry.lock.reset(); // nothing to guard
    }
    auto device =
        std::make_unique<HidDevice>(entry.info, std::move(reader), std::move(writer), entry.lock);
    device->setOpenProblem(problem);
    entry.checkedOut = device.get();
    return device;
}

HidOpenProblem HidController::lockFor(Entry &entry)
{
    entry.heldElsewhere = false;
    // No lock is sought without a predicate, for a device it rejects, or when a lock is kept from
    // an earlier checkout.
    if (!m_exclusive || !m_exclusive(entry.info) || entry.lock)
        return {};
    ModuleLock::Attempt attempt = ModuleLock::take(entry.info.path);
    entry.lock = std::move(attempt.lock);
    if (!attempt.heldBy)
        return {};
    entry.heldElsewhere = true;
    // Checking whether the timer is active avoids restarting it and shifting its next tick.
    if (!m_heldCheck.isActive())
        m_heldCheck.start();
    return HidOpenProblem::inUse(entry.info.path, attempt.heldBy->pid, attempt.heldBy->program);
}

void HidController::releaseIdleLocks()
{
    // Cleared first so a later checkIn can queue another release. Entries lent out again before
    // this ran keep their lock.
    m_releasePending = false;
    for (Entry &entry : m_entries)
        if (!entry.checkedOut)
            entry.lock.reset();
}

void HidController::checkHeldElsewhere()
{
    bool anyHeld = false;
    bool freed = false;
    for (Entry &entry : m_entries) {
        if (!entry.heldElsewhere || !entry.pluggedIn)
            continue;
        anyHeld = true;
        if (!ModuleLock::holder(entry.info.path)) {
            entry.heldElsewhere = false;
            freed = true;
        }
    }
    // Stops when nothing is held any more, or once one lock is freed; a later lockFor restarts it
    // for those still held.
    if (!anyHeld || freed)
        m_heldCheck.stop();
    if (freed)
        emit deviceChange();
}

void HidController::checkIn(std::unique_ptr<HidDevice> device)
{
    if (!device)
        return;
    // The handler is cleared before the device is destroyed. The lookup compares pointers before
    // the reset.
    device->setReportHandler(nullptr);
    auto it = std::find_if(m_entries.begin(), m_entries.end(),
                           [&](const Entry &entry) { return entry.checkedOut == device.get(); });
    device.reset();
    if (it == m_entries.end())
        return;
    it->checkedOut = nullptr;
    if (!it->pluggedIn) {
        m_entries.erase(it);
        return;
    }
    // A single queued release serves any number of check-ins made before it runs.
    if (it->lock && !m_releasePending) {
        m_releasePending = true;
        QMetaObject::invokeMethod(
            this, [this] { releaseIdleLocks(); }, Qt::QueuedConnection);
    }
}
