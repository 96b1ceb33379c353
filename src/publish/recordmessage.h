#pragma once

#include "recordingsession.h"

#include <QByteArray>
#include <QString>

#include <array>
#include <optional>

// The JSON message of one record on PREFIX/values, from the record the file
// gets: {"number":12,"time":"2026-12-11T13:40:07.045Z","unit":"kN",
// "sum":12.50,"sensor1":3.10}. Values keep the chosen decimal places in
// C notation (a point, whatever the locale); one the file writes as "---"
// is null. Only the ticked value columns appear, named as --columns names
// them; the number and the time are always there. `unit` empty: null (the
// module has not told it yet).
// The values' names are RecordColumnNames.

QByteArray recordMessage(const MadeRecord &record, const QString &unit);

// The retained PREFIX/status message: whether the program is online, the
// module's connection, identification and firmware version (null until
// the module told them).
struct PublisherStatus {
    bool online = true;
    bool moduleConnected = false;
    QByteArray identification;    // 8-bit characters, as the module sends it
    float firmwareVersion = 0.0f; // 0: not yet known
};
QByteArray statusMessage(const PublisherStatus &status);

// A test run's result in the queue, beside the records: the records'
// entries are their JSON as it stands (it starts with "{"), a result's
// is "results" and a newline before its JSON, so queues written before
// results existed read as they did.
QByteArray resultQueueEntry(const QByteArray &message);
// The result's JSON of an entry; nothing for a record's.
std::optional<QByteArray> resultFromQueueEntry(const QByteArray &entry);
