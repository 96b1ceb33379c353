#pragma once

#include <QMetaType>

// How a write or command the session sent ended.
enum class WriteOutcome {
    Acknowledged,   // the module answered it
    NotAnswered,    // no answer by the deadline: it may or may not have taken effect
    ConnectionLost, // the module went before it answered
};
Q_DECLARE_METATYPE(WriteOutcome)
