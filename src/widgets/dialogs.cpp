/*
 * Sends every message box and file dialog through optional responders held at file scope: when one
 * is set it answers and nothing is shown, otherwise the real Qt dialog runs modally. Both file
 * responder kinds are kept in the options-aware form, so the save and open functions share one
 * hook.
 */
#include "dialogs.h"

#include <QFileDialog>

namespace
{
Dialogs::MessageResponder messageResponder;
Dialogs::FileOptionsResponder fileResponder;
} // namespace

namespace Dialogs
{

QMessageBox::StandardButton show(QWidget *parent, const Message &message)
{
    if (messageResponder)
        return messageResponder(message);
    QMessageBox box(message.icon, message.caption, message.text, message.buttons, parent);
    if (message.defaultButton != QMessageBox::NoButton)
        box.setDefaultButton(message.defaultButton);
    // exec() returns the pressed standard button as an int, hence the cast.
    return QMessageBox::StandardButton(box.exec());
}

QString saveFileName(QWidget *parent, const QString &filter, QString *selectedFilter,
                     QFileDialog::Options options)
{
    if (fileResponder)
        return fileResponder(filter, options, selectedFilter);
    return QFileDialog::getSaveFileName(parent, QString(), QString(), filter, selectedFilter,
                                        options);
}

QString openFileName(QWidget *parent, const QString &filter, QString *selectedFilter)
{
    if (fileResponder)
        return fileResponder(filter, {}, selectedFilter);
    return QFileDialog::getOpenFileName(parent, QString(), QString(), filter, selectedFilter);
}

void setMessageResponder(MessageResponder responder)
{
    messageResponder = std::move(responder);
}

void setFileResponder(FileResponder responder)
{
    // An empty function clears the hook rather than being wrapped: a wrapper would count as set,
    // and calling it would call an empty function.
    if (!responder) {
        fileResponder = nullptr;
        return;
    }
    // Adapts a two-argument responder to the stored three-argument form by ignoring the options.
    fileResponder = [responder = std::move(responder)](const QString &filter, QFileDialog::Options,
                                                       QString *selectedFilter) {
        return responder(filter, selectedFilter);
    };
}

void setFileResponder(FileOptionsResponder responder)
{
    fileResponder = std::move(responder);
}

// nullptr converts to both std::function types, so without this overload setFileResponder(nullptr)
// would be ambiguous.
void setFileResponder(std::nullptr_t)
{
    fileResponder = nullptr;
}

} // namespace Dialogs
